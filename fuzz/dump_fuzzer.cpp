// Feeds arbitrary bytes to the dump picture reader.
#include "imagefiles/dump_format.h"
#include "picture_fuzz.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    lumiko::fuzz::set_memory_budget();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return lumiko::fuzz::read_picture_bytes(data, size, ".dump", lumiko::read_dump_image);
}
