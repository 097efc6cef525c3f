// Small scene files that ask for a lot: checker textures nested deep, a composite declared as
// two copies of itself again and again. The binary must read the first in little memory and stop
// the second at the scene memory budget, however small it is set.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>

#include "e2e/lumiko_process.h"
#include "e2e/temp_dir.h"

namespace lumiko {
namespace {

using testing_support::run_lumiko;
using testing_support::Run_Result;
using testing_support::Temp_Dir;

// Well above what either run needs (a few MB, sanitizer shadow pages included), far below
// what a copy per path to a texture or a record limit of 8M records would take (gigabytes).
constexpr long peak_limit_kilobytes = 160 * 1024;

// Level k is a checker texture whose two tiles are both level k - 1: 2^22 paths down to the
// plain checker at the bottom, 23 distinct textures.
std::string nested_checkers(int depth, const char* object_moves) {
    std::string scene =
        "DECLARE T0 = TEXTURE CHECKER COLOUR RED 1 COLOUR BLUE 1 SCALE <0.1 0.1 0.1> "
        "END_TEXTURE\n";
    char line[200];
    for (int k = 1; k <= depth; ++k) {
        std::snprintf(line, sizeof line,
                      "DECLARE T%d = TEXTURE CHECKER_TEXTURE TEXTURE T%d END_TEXTURE TILE2 "
                      "TEXTURE T%d END_TEXTURE END_CHECKER_TEXTURE END_TEXTURE\n",
                      k, k - 1, k - 1);
        scene += line;
    }
    std::snprintf(line, sizeof line,
                  "OBJECT SPHERE <0 0 3> 1 END_SPHERE TEXTURE T%d END_TEXTURE %s END_OBJECT\n",
                  depth, object_moves);
    return scene + line;
}

TEST(Scene_Size, CheckerTexturesNested22DeepAreReadInLittleMemory) {
    for (const char* moves : {"", "TRANSLATE <0.3 0.2 0> SCALE <1.5 1.5 1.5>"}) {
        SCOPED_TRACE(std::string("object moves: '") + moves + "'");
        Temp_Dir dir;
        dir.write("nested.dat", nested_checkers(22, moves));
        const Run_Result run = run_lumiko({dir.path(), {"-w4", "-h2", "-inested.dat"}, {}, ""});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_NE(run.out.find("# Pixels:           8"), std::string::npos) << run.out;
        EXPECT_LT(run.peak_kilobytes, peak_limit_kilobytes);
    }
}

// Twenty doublings of a declared composite: 2^20 spheres, more than 16 MB of records. With the
// budget at 16 MB the reader stops with its message before passing it.
TEST(Scene_Size, SelfDoublingCompositeStopsAtTheMemoryBudget) {
    std::string scene = "DECLARE C = COMPOSITE OBJECT SPHERE <0 0 5> 1 END_SPHERE END_OBJECT "
                        "END_COMPOSITE\n";
    for (int i = 0; i < 20; ++i) {
        scene += "DECLARE C = COMPOSITE COMPOSITE C END_COMPOSITE COMPOSITE C END_COMPOSITE "
                 "END_COMPOSITE\n";
    }
    scene += "COMPOSITE C END_COMPOSITE\n";
    Temp_Dir dir;
    dir.write("double.dat", scene);
    const Run_Result run = run_lumiko(
        {dir.path(), {"-w4", "-h2", "-idouble.dat"}, {}, "", {{"LUMIKO_SCENE_MEMORY", "16"}}});
    EXPECT_EQ(run.status, 1);
    const std::string message = "Scene too large\n";
    ASSERT_GE(run.err.size(), message.size()) << run.err;
    EXPECT_EQ(run.err.substr(run.err.size() - message.size()), message);
    EXPECT_NE(run.err.find("Error in file double.dat line "), std::string::npos) << run.err;
    EXPECT_LT(run.peak_kilobytes, peak_limit_kilobytes);
}

// The same file fits a larger budget: the limit is the memory, not a count of records.
TEST(Scene_Size, TheBudgetIsTakenFromTheEnvironmentInMegabytes) {
    std::string scene = "DECLARE C = COMPOSITE OBJECT SPHERE <0 0 5> 1 END_SPHERE END_OBJECT "
                        "END_COMPOSITE\n";
    for (int i = 0; i < 12; ++i) {
        scene += "DECLARE C = COMPOSITE COMPOSITE C END_COMPOSITE COMPOSITE C END_COMPOSITE "
                 "END_COMPOSITE\n";
    }
    scene += "COMPOSITE C END_COMPOSITE\n";
    Temp_Dir dir;
    dir.write("double.dat", scene);
    for (const auto& [megabytes, status] : {std::pair{"1", 1}, std::pair{"64", 0}}) {
        SCOPED_TRACE(std::string("LUMIKO_SCENE_MEMORY=") + megabytes);
        const Run_Result run = run_lumiko({dir.path(),
                                           {"-w2", "-h1", "-idouble.dat"},
                                           {},
                                           "",
                                           {{"LUMIKO_SCENE_MEMORY", megabytes}}});
        EXPECT_EQ(run.status, status) << run.err;
    }
}

}  // namespace
}  // namespace lumiko
