// The library path search: the name as given first, then each directory in order, joined
// with '/', with names of any length.
#include "run/library_path.h"

#include <gtest/gtest.h>

#include <string>

#include "run/options.h"
#include "e2e/temp_dir.h"

namespace lumiko {
namespace {

using testing_support::Temp_Dir;

// The first line of the file that opened, or "none".
std::string opened(const std::string& name) {
    std::FILE* f = open_with_library_path(name.c_str(), "r");
    if (f == nullptr) return "none";
    char line[64] = {};
    if (std::fgets(line, sizeof line, f) == nullptr) line[0] = '\0';
    std::fclose(f);
    return line;
}

class Library_Path : public testing::Test {
  protected:
    void SetUp() override {
        reset_option_values();
        dir.write("first/a.inc", "first a");
        dir.write("second/a.inc", "second a");
        dir.write("second/b.inc", "second b");
    }
    void TearDown() override { reset_option_values(); }
    std::string in(const char* sub) const { return (dir.path() / sub).string(); }
    Temp_Dir dir;
};

TEST_F(Library_Path, DirectoriesAreSearchedInTheOrderGiven) {
    options.library_directories.push_back(in("first"));
    options.library_directories.push_back(in("second") + "/");  // a directory given with its separator
    EXPECT_EQ(opened("a.inc"), "first a");
    EXPECT_EQ(opened("b.inc"), "second b");
    EXPECT_EQ(opened("c.inc"), "none");
}

TEST_F(Library_Path, TheNameAsGivenComesFirst) {
    dir.write("here/a.inc", "as given");
    options.library_directories.push_back(in("first"));
    EXPECT_EQ(opened(in("here/a.inc")), "as given");
}

TEST_F(Library_Path, WithoutDirectoriesOnlyTheNameIsTried) {
    EXPECT_EQ(opened("a.inc"), "none");
    EXPECT_EQ(opened(in("first/a.inc")), "first a");
}

// A directory opens as a stream on this system but reads as empty: taken as the scene, it would
// render an empty picture and report success.
TEST_F(Library_Path, DirectoriesAreNotFilesToOpen) {
    dir.write("first/c.inc/placeholder", "");
    dir.write("second/c.inc", "second c");
    EXPECT_EQ(opened(in("first")), "none");
    options.library_directories.push_back(in("first"));
    options.library_directories.push_back(in("second"));
    // The directory first/c.inc does not hide the file of the same name further on.
    EXPECT_EQ(opened("c.inc"), "second c");
}

TEST_F(Library_Path, LongNamesAreNotCut) {
    const std::string deep = "d" + std::string(100, 'e') + "/" + std::string(100, 'f');
    dir.write(deep + "/" + std::string(120, 'n') + ".inc", "deep");
    options.library_directories.push_back(in(deep.c_str()));
    EXPECT_EQ(opened(std::string(120, 'n') + ".inc"), "deep");
}

}  // namespace
}  // namespace lumiko
