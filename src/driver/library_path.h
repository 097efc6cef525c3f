// Opens an input file as named, or else in each library directory in turn.
#pragma once

#include <cstdio>

namespace lumiko {

// Returns the open stream, or nullptr when no directory holds the file.
std::FILE* open_with_library_path(const char* file_name, const char* mode);

}  // namespace lumiko
