// Loading SDL2 for the live window: every function is found in the installed library, and a
// library that is missing, or that lacks the functions, gives nothing (the window then stays shut).
#include "platform/sdl_library.h"

#include <gtest/gtest.h>

namespace lumiko {
namespace {

// A misspelt function name, or a library name that is not the one installed with the headers,
// would leave the window shut on every machine.
TEST(Sdl_Library, FindsEveryFunctionInTheInstalledLibrary) {
    EXPECT_TRUE(load_sdl_library(sdl_library_name).has_value());
}

TEST(Sdl_Library, AMissingLibraryOrFunctionGivesNothing) {
    EXPECT_FALSE(load_sdl_library("libSDL2-no-such-library.so.0").has_value());
    // The C library is always there, but holds none of the functions.
    EXPECT_FALSE(load_sdl_library("libc.so.6").has_value());
}

}  // namespace
}  // namespace lumiko
