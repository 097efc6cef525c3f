// Feeds arbitrary bytes to the IFF ILBM picture reader.
#include "imagefiles/iff_reader.h"
#include "picture_fuzz.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    lumiko::fuzz::set_memory_budget();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return lumiko::fuzz::read_picture_bytes(data, size, ".iff", lumiko::read_iff_image);
}
