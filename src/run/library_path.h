// Opening an input file (scene, include file, picture) by name, looking in the library
// directories given with the l option when the name does not open as it stands.
#pragma once

#include <cstdio>
#include <string>

namespace lumiko {

// Tries the name as given, then each library directory in the order given, joined to the name
// with '/' (none added when the directory already ends in one). Names of any length work; a
// name that is a directory does not open.
// Returns the open stream, owned by the caller, or nullptr when nothing opens; the caller
// reports the failure in its own words.
std::FILE* open_with_library_path(const char* file_name, const char* mode);
inline std::FILE* open_with_library_path(const std::string& file_name, const char* mode) {
    return open_with_library_path(file_name.c_str(), mode);
}

}  // namespace lumiko
