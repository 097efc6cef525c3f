// PNG output of the lumiko binary: the pixels of the Targa file of the same render, as libpng,
// Pillow, ImageMagick and netpbm read them; and a render stopped by a signal, then continued.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "e2e/lumiko_process.h"
#include "e2e/temp_dir.h"
#include "imagefiles/png_reading.h"

namespace lumiko {
namespace {

using testing_support::run_lumiko;
using testing_support::Temp_Dir;

const std::filesystem::path source_dir = LUMIKO_SOURCE_DIR;

std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string png_rgb(const std::filesystem::path& path) {
    const test::Decoded_Png png = test::decode_png(path.string());
    return png.ok ? std::string(png.rgb.begin(), png.rgb.end()) : std::string("not a PNG");
}

// The Targa file's pixels (blue, green, red after an 18-byte header) as red, green, blue.
std::string targa_rgb(const std::string& targa) {
    std::string rgb;
    for (std::size_t i = 18; i + 2 < targa.size(); i += 3) {
        rgb += {targa[i + 2], targa[i + 1], targa[i]};
    }
    return rgb;
}

bool have(const std::string& command) {
    return std::system(("command -v " + command + " >/dev/null 2>&1").c_str()) == 0;
}

// The golden 32 x 24 render of the spheres scene (three shiny spheres on a checkered floor),
// rendered again as PNG, reads back as the same pixels through every independent decoder.
TEST(Png_Output, HoldsTheTargaPixelsForEveryReader) {
    Temp_Dir dir;
    dir.write("spheres.dat", read_file(source_dir / "scenes/spheres.dat"));
    const auto run = run_lumiko({dir.path(), {"-w32", "-h24", "-ispheres.dat", "+fp"}, {}, ""});
    ASSERT_EQ(run.status, 0) << run.err;
    const auto png = dir.path() / "data.png";
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "data.png.part"));
    const std::string expected =
        targa_rgb(read_file(source_dir / "tests/data/golden/spheres_32x24.tga"));
    ASSERT_EQ(expected.size(), 32u * 24u * 3u);
    EXPECT_EQ(png_rgb(png), expected) << "libpng";

    const std::string p = png.string();
    const std::string out = (dir.path() / "decoded").string();
    struct Reader {
        const char* tool;
        std::string command;
        std::size_t header;  // bytes before the pixels
    };
    const Reader readers[] = {
        {"pngtopnm", "pngtopnm '" + p + "' > '" + out + "'", 13},  // "P6\n32 24\n255\n"
        {"/usr/bin/convert", "/usr/bin/convert '" + p + "' -depth 8 rgb:'" + out + "'", 0},
        {"/usr/bin/python3",
         "/usr/bin/python3 -c 'import sys; from PIL import Image; "
         "sys.stdout.buffer.write(Image.open(sys.argv[1]).convert(\"RGB\").tobytes())' '" +
             p + "' > '" + out + "'",
         0},
    };
    std::string missing;
    for (const Reader& r : readers) {
        if (!have(r.tool)) {
            missing += std::string(" ") + r.tool;
            continue;
        }
        std::filesystem::remove(out);
        ASSERT_EQ(std::system(r.command.c_str()), 0) << r.command;
        const std::string decoded = read_file(out);
        ASSERT_GE(decoded.size(), r.header) << r.tool;
        EXPECT_EQ(decoded.substr(r.header), expected) << r.tool;
    }
    if (!missing.empty()) GTEST_SKIP() << "not installed (tools/test.sh installs them):" << missing;
}

// Runs lumiko in `dir` and stops it with SIGTERM once the side file holds `lines` lines of
// `width` pixels. The exit status, or -1 when it did not exit normally.
int render_until(const std::filesystem::path& dir, const std::vector<std::string>& arguments,
                 const std::filesystem::path& part, std::uintmax_t lines, int width) {
    std::vector<std::string> args{LUMIKO_BINARY};
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0) _exit(127);
        unsetenv("LUMIKOOPT");
        const int null = open("/dev/null", O_RDWR);
        dup2(null, STDIN_FILENO);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        execv(argv[0], argv.data());
        _exit(127);
    }
    const std::uintmax_t wanted = 4 + lines * (2 + 3 * static_cast<std::uintmax_t>(width));
    int wait_status = 0;
    for (;;) {
        if (waitpid(pid, &wait_status, WNOHANG) == pid) break;  // finished before the signal
        std::error_code ec;
        if (std::filesystem::file_size(part, ec) >= wanted && !ec) {
            kill(pid, SIGTERM);
            waitpid(pid, &wait_status, 0);
            break;
        }
        usleep(1000);
    }
    return WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
}

// Stopped by SIGTERM: a valid PNG of the finished lines and the side file stay; +c continues
// from the side file to the very bytes of an uninterrupted render, and removes the side file.
// Without antialiasing: a continued antialiased render re-traces the line above its first
// without the supersampling the lines above it caused, so at some lines it differs from an
// uninterrupted one (a render stopped with +e123 and continued shows it too), and where a
// signal lands is a matter of timing.
TEST(Png_Output, StoppedBySignalThenContinuedEqualsUninterrupted) {
    Temp_Dir dir;
    dir.write("glass.dat", read_file(source_dir / "scenes/glass.dat"));
    const std::vector<std::string> render{"-w960", "-h720", "-iglass.dat", "+fp", "-oglass.png"};
    const auto png = dir.path() / "glass.png";
    const auto part = dir.path() / "glass.png.part";
    const int status = render_until(dir.path(), render, part, 3, 960);
    if (status == 0) GTEST_SKIP() << "the render finished before the signal reached it";
    ASSERT_EQ(status, 128 + SIGTERM);
    ASSERT_TRUE(std::filesystem::exists(part));
    const test::Decoded_Png stopped = test::decode_png(png.string());
    ASSERT_TRUE(stopped.ok);
    EXPECT_EQ(stopped.width, 960);
    EXPECT_GE(stopped.height, 3);
    EXPECT_LT(stopped.height, 720);

    std::vector<std::string> continued = render;
    continued.push_back("+c");
    ASSERT_EQ(run_lumiko({dir.path(), continued, {}, ""}).status, 0);
    EXPECT_FALSE(std::filesystem::exists(part));

    Temp_Dir whole;
    whole.write("glass.dat", read_file(source_dir / "scenes/glass.dat"));
    ASSERT_EQ(run_lumiko({whole.path(), render, {}, ""}).status, 0);
    EXPECT_EQ(read_file(png), read_file(whole.path() / "glass.png"));
    const std::string whole_rgb = png_rgb(whole.path() / "glass.png");
    EXPECT_EQ(std::string(stopped.rgb.begin(), stopped.rgb.end()),
              whole_rgb.substr(0, stopped.rgb.size()));
}

}  // namespace
}  // namespace lumiko
