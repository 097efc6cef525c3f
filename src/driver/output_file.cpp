// Owns the run's one output file handle.
#include "driver/output_file.h"

#include <memory>

#include "imagefiles/file_handle.h"

namespace lumiko {

namespace {
// The run's only output handle. Assigning a new one destroys the previous handle, so a pointer
// returned earlier is no longer valid.
std::unique_ptr<File_Handle> output_storage;
}  // namespace

// This code keeps ownership and returns the pointer it stored. If create_file_handle yields
// nothing, the storage is empty and the caller gets nullptr.
File_Handle* create_output_handle(char format_letter) {
    output_storage = create_file_handle(format_letter);
    return output_storage.get();
}

const char* output_default_file_name(File_Handle& handle) { return handle.default_file_name(); }

int open_output_file(File_Handle& handle, const std::string& file_name, std::int16_t& width,
                     std::int16_t& height, int buffer_size, int mode) {
    return handle.open_file(file_name.c_str(), width, height, buffer_size, mode);
}

void close_output_file(File_Handle& handle) { handle.close_file(); }

}  // namespace lumiko
