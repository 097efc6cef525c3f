// The format choice and the operations the formats share.
#include "imagefiles/file_handle.h"

#include <cstdio>

namespace lumiko {

// Run-wide count shared with the Targa format; reset_image_files puts it back to zero, so each run
// numbers its read-back Targa lines from zero again.
std::int16_t targa_lines_read = 0;

void reset_image_files() { targa_lines_read = 0; }

// Every format that does not override this keeps the picture it was given unchanged.
void File_Handle::read_image(Image&, const char*) {}

// Must accept exactly the letters create_file_handle maps to a handle; code 0 falls through to the
// dump format in both switches.
bool output_format_known(char letter) {
    switch (letter) {
        case 0:
        case 'd':
        case 'D':
        case 'r':
        case 'R':
        case 't':
        case 'T':
        case 'p':
        case 'P':
            return true;
        default:
            return false;
    }
}

std::unique_ptr<File_Handle> create_file_handle(char letter) {
    switch (letter) {
        case 0:
        case 'd':
        case 'D':
            return create_dump_handle();
        case 'r':
        case 'R':
            return create_raw_handle();
        case 't':
        case 'T':
            return create_targa_handle();
        case 'p':
        case 'P':
            return create_png_handle();
        default:
            return nullptr;
    }
}

}  // namespace lumiko
