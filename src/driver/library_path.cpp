// The library path search shared by the scene reader and the picture readers.
#include "driver/library_path.h"

#include "driver/options.h"

namespace lumiko {

std::FILE* open_with_library_path(const std::string& name, const char* mode) {
    if (std::FILE* file = std::fopen(name.c_str(), mode)) return file;
    for (const std::string& directory : options.library_directories) {
        std::string path = directory;
        if (!path.empty() && path.back() != '/') path += '/';
        path += name;
        if (std::FILE* file = std::fopen(path.c_str(), mode)) return file;
    }
    return nullptr;
}

}  // namespace lumiko
