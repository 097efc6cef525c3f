// The library path search.
#include "run/library_path.h"

#include <sys/stat.h>

#include <string>

#include "run/options.h"

namespace lumiko {

namespace {

// A directory opens as a stream here but reads as empty, which would pass for an empty file;
// it is treated as a name that does not open, so the search goes on.
std::FILE* open_file(const char* name, const char* mode) {
    std::FILE* f = std::fopen(name, mode);
    if (f == nullptr) return nullptr;
    struct stat status;
    if (fstat(fileno(f), &status) == 0 && S_ISDIR(status.st_mode)) {
        std::fclose(f);
        return nullptr;
    }
    return f;
}

}  // namespace

std::FILE* open_with_library_path(const char* file_name, const char* mode) {
    if (std::FILE* f = open_file(file_name, mode)) return f;
    std::string path;
    for (const std::string& directory : options.library_directories) {
        // An empty directory (a bare +l) adds nothing to the name, which was just tried.
        if (directory.empty()) continue;
        path = directory;
        if (path.back() != '/') path += '/';
        path += file_name;
        if (std::FILE* f = open_file(path.c_str(), mode)) return f;
    }
    return nullptr;
}

}  // namespace lumiko
