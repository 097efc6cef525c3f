// The library path search.
#include "driver/library_path.h"

#include <string>

#include "driver/options.h"

namespace lumiko {

std::FILE* open_with_library_path(const char* file_name, const char* mode) {
    if (std::FILE* f = std::fopen(file_name, mode)) return f;
    std::string path;
    for (const std::string& directory : options.library_directories) {
        // An empty directory (a bare +l) adds nothing to the name, which was just tried.
        if (directory.empty()) continue;
        path = directory;
        if (path.back() != '/') path += '/';
        path += file_name;
        if (std::FILE* f = std::fopen(path.c_str(), mode)) return f;
    }
    return nullptr;
}

}  // namespace lumiko
