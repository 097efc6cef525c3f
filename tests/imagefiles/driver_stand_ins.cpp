// Stand-ins for two driver operations the image files call, for test builds of branches that
// do not have the driver's yet. Weak, so the driver's own definitions win wherever they exist.
#include <cstdio>

#include "driver/close_everything.h"
#include "driver/library_path.h"

namespace lumiko {

__attribute__((weak)) void close_everything() {}

__attribute__((weak)) std::FILE* open_with_library_path(const char* file_name, const char* mode) {
    return std::fopen(file_name, mode);
}

}  // namespace lumiko
