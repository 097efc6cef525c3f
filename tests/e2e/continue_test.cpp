// Continuing an aborted trace with the lumiko binary: the picture's height and the end line come
// from the file's header, no line is ever traced past the picture, a damaged file is refused and
// left as it is, and a continued file that cannot be written is reported.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "e2e/lumiko_process.h"
#include "e2e/temp_dir.h"

namespace lumiko {
namespace {

using testing_support::run_lumiko;
using testing_support::Run_Result;
using testing_support::Temp_Dir;

const std::filesystem::path source_dir = LUMIKO_SOURCE_DIR;

std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Renders scenes/spheres.dat in the folder with the options given.
Run_Result render_spheres(const Temp_Dir& dir, std::vector<std::string> options,
                          long file_size_limit = 0) {
    dir.write("spheres.dat", read_file(source_dir / "scenes/spheres.dat"));
    options.push_back("-ispheres.dat");
    return run_lumiko({dir.path(), options, {}, "", {}, file_size_limit});
}

bool counted_pixels(const Run_Result& run, const std::string& count) {
    return run.out.find("# Pixels:" + count) != std::string::npos;
}

struct Header_Case {
    const char* format;      // the f option
    const char* file;        // the o option
    std::size_t header;      // bytes before the first line
    std::size_t line_bytes;  // bytes of one line of a 20-pixel picture
};

class Continue_From_Header : public testing::TestWithParam<Header_Case> {};

// A 20 x 15 picture cut after 7 lines is continued with the height the command line gives
// (none, the same, larger, smaller): the file's header holds, lines 7 to 14 are traced and the
// file is the uninterrupted one. The options echo still shows the command line's height.
TEST_P(Continue_From_Header, HeightAndEndLineFollowTheFile) {
    const Header_Case& c = GetParam();
    Temp_Dir dir;
    const std::string file = std::string("-o") + c.file;
    ASSERT_EQ(render_spheres(dir, {c.format, "-w20", "-h15", file}).status, 0);
    const std::filesystem::path path = dir.path() / c.file;
    const std::string whole = read_file(path);
    ASSERT_EQ(whole.size(), c.header + 15 * c.line_bytes);

    for (const char* height : {"", "-h15", "-h40", "-h5"}) {
        SCOPED_TRACE(std::string("with '") + height + "'");
        std::filesystem::resize_file(path, c.header + 7 * c.line_bytes);
        std::vector<std::string> options{c.format, "+c", file};
        if (*height != '\0') options.push_back(height);
        const Run_Result run = render_spheres(dir, options);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_TRUE(counted_pixels(run, "         160")) << run.out;  // 8 lines of 20
        const std::string continued = read_file(path);
        EXPECT_EQ(continued.size(), whole.size());
        EXPECT_TRUE(continued == whole);
        const std::string echoed = *height != '\0' ? &height[2] : "100";
        EXPECT_NE(run.err.find(" -h" + echoed + " -s0 -e" + echoed + "\n"), std::string::npos)
            << run.err;
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, Continue_From_Header,
                         testing::Values(Header_Case{"+ft", "full.tga", 18, 60},
                                         Header_Case{"+fd", "full.dis", 4, 62}));

// An end line past the picture stops at its last line: the file is the one without +e.
TEST(Continue_Trace_Binary, EndLineBeyondTheHeightStopsAtTheLastLine) {
    Temp_Dir dir;
    ASSERT_EQ(render_spheres(dir, {"+ft", "-w20", "-h15", "-owhole.tga"}).status, 0);
    const Run_Result run = render_spheres(dir, {"+ft", "-w20", "-h15", "+e40", "-opast.tga"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(counted_pixels(run, "         300")) << run.out;
    EXPECT_EQ(std::filesystem::file_size(dir.path() / "past.tga"), 18u + 15 * 60);
    EXPECT_TRUE(read_file(dir.path() / "past.tga") == read_file(dir.path() / "whole.tga"));
    // Continued with the same end line, the complete file gains nothing.
    EXPECT_EQ(render_spheres(dir, {"+ft", "+c", "+e40", "-opast.tga"}).status, 0);
    EXPECT_TRUE(read_file(dir.path() / "past.tga") == read_file(dir.path() / "whole.tga"));
}

// Only -1 stands for the height; another negative end line traces nothing.
TEST(Continue_Trace_Binary, NegativeEndLineOtherThanMinusOneTracesNothing) {
    Temp_Dir dir;
    const Run_Result run = render_spheres(dir, {"+ft", "-w20", "-h15", "+e-5", "-onone.tga"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find(" -h15 -s0 -e-5\n"), std::string::npos) << run.err;
    EXPECT_TRUE(counted_pixels(run, "           0")) << run.out;
}

// A 16 x 12 dump file that cannot come from a trace of its picture.
std::string dump_with_line(unsigned number, std::size_t cut = 0) {
    std::string file{16, 0, 12, 0, static_cast<char>(number & 0xFF), static_cast<char>(number >> 8)};
    file += std::string(48, '\x40');
    return file.substr(0, file.size() - cut);
}

// A line numbered past the picture (32767), above it (65534 reads as -2) or a file that ends
// inside a line: the run stops before tracing with the message and status 1, prints no report
// and leaves the file byte for byte as it was.
TEST(Continue_Trace_Binary, DamagedDumpFileIsRefusedAndLeftAsItIs) {
    const struct {
        const char* what;
        std::string file;
    } cases[] = {{"line 32767", dump_with_line(32767)},
                 {"line 65534", dump_with_line(65534)},
                 {"line 12", dump_with_line(12)},
                 {"line 0 cut short", dump_with_line(0, 5)},
                 {"line number cut", dump_with_line(0).substr(0, 5)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Temp_Dir dir;
        dir.write("damaged.dis", c.file);
        const Run_Result run = render_spheres(dir, {"+fd", "+c", "-odamaged.dis"});
        EXPECT_EQ(run.status, 1);
        const std::string message = "Error reading aborted data file\n";
        ASSERT_GE(run.err.size(), message.size());
        EXPECT_EQ(run.err.substr(run.err.size() - message.size()), message);
        EXPECT_EQ(run.out.find("Statistics"), std::string::npos) << run.out;
        EXPECT_TRUE(read_file(dir.path() / "damaged.dis") == c.file);
    }
}

// Appended lines that cannot reach the file are reported like any failed write: the file may
// grow by a few bytes only, and the lines are held in a buffer until the final flush.
TEST(Continue_Trace_Binary, FailedWriteOfAContinuedFileIsReported) {
    Temp_Dir dir;
    ASSERT_EQ(render_spheres(dir, {"+fd", "-w20", "-h15", "-ocut.dis"}).status, 0);
    const std::filesystem::path path = dir.path() / "cut.dis";
    const std::size_t kept = 4 + 7 * 62;
    std::filesystem::resize_file(path, kept);
    const Run_Result run =
        render_spheres(dir, {"+fd", "+c", "-b4", "-ocut.dis"}, static_cast<long>(kept) + 10);
    EXPECT_EQ(run.status, 1);
    const std::string message = "Error writing output file\n";
    ASSERT_GE(run.err.size(), message.size()) << run.err;
    EXPECT_EQ(run.err.substr(run.err.size() - message.size()), message);
}

}  // namespace
}  // namespace lumiko
