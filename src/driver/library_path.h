// Opening input files through the library directories the user named with the l option.
#pragma once

#include <cstdio>
#include <string>

namespace lumiko {

// Tries the name as given, then each library directory in the order given, joined to the name
// with '/'. Returns the first stream that opens, or nullptr.
std::FILE* open_with_library_path(const std::string& name, const char* mode);

}  // namespace lumiko
