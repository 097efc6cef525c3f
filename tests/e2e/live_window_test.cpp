// The live display window under a virtual X server: while lumiko traces a picture with +d, the
// screen of the X server is captured, and the colours of the emulated screen are found in it.
// Skipped when the X server (Xvfb) or a capture tool (xwd, or ImageMagick's import) is missing.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "e2e/temp_dir.h"

namespace lumiko {
namespace {

using testing_support::Temp_Dir;

const std::filesystem::path source_dir = LUMIKO_SOURCE_DIR;

std::optional<std::filesystem::path> find_program(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= dirs.size()) {
        const std::size_t end = std::min(dirs.find(':', start), dirs.size());
        const std::filesystem::path candidate =
            std::filesystem::path(dirs.substr(start, end - start)) / name;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
        start = end + 1;
    }
    return std::nullopt;
}

std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A virtual X server on a display number of its own choosing; stopped when this ends.
class Virtual_X_Server {
  public:
    explicit Virtual_X_Server(const std::filesystem::path& program) {
        int fds[2];
        if (pipe(fds) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            close(fds[0]);
            const std::string fd = std::to_string(fds[1]);
            std::freopen("/dev/null", "w", stderr);
            execl(program.c_str(), "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24",
                  "-br", "-nolisten", "tcp", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        // The server writes its display number once it accepts clients.
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        while (poll(&p, 1, 30000) > 0) {
            char c;
            if (read(fds[0], &c, 1) != 1 || c == '\n') break;
            number += c;
        }
        close(fds[0]);
        if (!number.empty()) display_ = ":" + number;
    }
    Virtual_X_Server(const Virtual_X_Server&) = delete;
    Virtual_X_Server& operator=(const Virtual_X_Server&) = delete;
    ~Virtual_X_Server() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    const std::string& display() const { return display_; }

  private:
    pid_t pid_ = -1;
    std::string display_;
};

struct Rgb_Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;
};

std::uint32_t big_endian_32(const std::string& b, std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at])) << 24 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 2])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 3]));
}

int low_bit(std::uint32_t mask) {
    int shift = 0;
    while (mask != 0 && (mask & 1) == 0) mask >>= 1, ++shift;
    return shift;
}

// An X window dump of a true-colour screen with 24 or 32 bits per pixel.
Rgb_Picture decode_xwd(const std::string& b) {
    Rgb_Picture p;
    if (b.size() < 100) return p;
    const auto field = [&](int i) { return big_endian_32(b, static_cast<std::size_t>(i) * 4); };
    const std::uint32_t header_size = field(0), width = field(4), height = field(5);
    const std::uint32_t byte_order = field(7), bits = field(11), line = field(12);
    const std::uint32_t masks[3] = {field(14), field(15), field(16)};
    const std::size_t data = header_size + static_cast<std::size_t>(field(19)) * 12;
    if ((bits != 32 && bits != 24) || width > 8192 || height > 8192 ||
        data + static_cast<std::size_t>(line) * height > b.size()) {
        return p;
    }
    p.width = static_cast<int>(width);
    p.height = static_cast<int>(height);
    p.rgb.resize(static_cast<std::size_t>(width) * height * 3);
    const std::size_t bytes_per_pixel = bits / 8;
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            const std::size_t at = data + static_cast<std::size_t>(y) * line + x * bytes_per_pixel;
            std::uint32_t v = 0;
            for (std::size_t i = 0; i < bytes_per_pixel; ++i) {
                const std::uint32_t byte = static_cast<unsigned char>(b[at + i]);
                v |= byte_order == 0 ? byte << (8 * i) : byte << (8 * (bytes_per_pixel - 1 - i));
            }
            for (int c = 0; c < 3; ++c) {
                p.rgb[(static_cast<std::size_t>(y) * width + x) * 3 + c] =
                    static_cast<std::uint8_t>((v & masks[c]) >> low_bit(masks[c]));
            }
        }
    }
    return p;
}

Rgb_Picture decode_ppm(const std::string& b) {
    Rgb_Picture p;
    int consumed = 0;
    if (std::sscanf(b.c_str(), "P6 %d %d 255%n", &p.width, &p.height, &consumed) != 2) return {};
    const std::size_t start = static_cast<std::size_t>(consumed) + 1;
    const std::size_t size = static_cast<std::size_t>(p.width) * p.height * 3;
    if (b.size() < start + size) return {};
    p.rgb.assign(b.begin() + static_cast<std::ptrdiff_t>(start),
                 b.begin() + static_cast<std::ptrdiff_t>(start + size));
    return p;
}

std::string command_output(const std::string& command) {
    std::string out;
    if (std::FILE* f = popen(command.c_str(), "r"); f != nullptr) {
        char buffer[65536];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) out.append(buffer, n);
        pclose(f);
    }
    return out;
}

using Colour_Counts = std::unordered_map<std::uint32_t, int>;

// How many pixels show each colour, black (the sky, and the X server's background) left out.
Colour_Counts count_colours(const Rgb_Picture& p) {
    Colour_Counts counts;
    for (std::size_t i = 0; i + 2 < p.rgb.size(); i += 3) {
        const std::uint32_t colour =
            static_cast<std::uint32_t>(p.rgb[i] << 16 | p.rgb[i + 1] << 8 | p.rgb[i + 2]);
        if (colour != 0) counts[colour]++;
    }
    return counts;
}

TEST(Live_Window, TheTracedPictureAppearsInTheWindowWhileItIsTraced) {
    const auto xvfb = find_program("Xvfb");
    const auto xwd = find_program("xwd");
    const auto import = find_program("import");
    if (!xvfb || (!xwd && !import)) {
        GTEST_SKIP() << "needs Xvfb and xwd or ImageMagick's import";
    }
    Virtual_X_Server server(*xvfb);
    ASSERT_FALSE(server.display().empty()) << "the virtual X server did not start";

    Temp_Dir dir;
    dir.write("spheres.dat", read_file(source_dir / "scenes/spheres.dat"));
    // Antialiasing with threshold 0 supersamples every pixel: most of a second of tracing, or
    // more, in which the screen is captured every tenth of a second. The trace is held still
    // while a capture runs, so however slow the captures, it cannot end during one of them.
    const pid_t child = fork();
    if (child == 0) {
        if (chdir(dir.path().c_str()) != 0) _exit(127);
        setenv("DISPLAY", server.display().c_str(), 1);
        setenv("LUMIKO_SCREENSHOT", "screen.ppm", 1);
        setenv("ASAN_OPTIONS", "detect_leaks=0", 1);  // the X libraries keep some memory
        unsetenv("LUMIKO_VIDEO");
        unsetenv("LUMIKOOPT");
        std::freopen("/dev/null", "w", stdout);
        std::freopen("/dev/null", "w", stderr);
        std::freopen("/dev/null", "r", stdin);
        execl(LUMIKO_BINARY, LUMIKO_BINARY, "-ispheres.dat", "-w960", "-h720", "+d", "+a0.0",
              static_cast<char*>(nullptr));
        _exit(127);
    }
    ASSERT_GT(child, 0);

    const std::string capture =
        xwd ? xwd->string() + " -root -silent -display " + server.display()
            : import->string() + " -window root -display " + server.display() + " ppm:-";
    std::vector<Colour_Counts> captures;
    int status = -1;
    for (;;) {
        const pid_t done = waitpid(child, &status, WNOHANG);
        if (done == child) break;
        kill(child, SIGSTOP);
        const std::string bytes = command_output(capture);
        kill(child, SIGCONT);
        const Rgb_Picture picture = xwd ? decode_xwd(bytes) : decode_ppm(bytes);
        if (picture.width > 0) captures.push_back(count_colours(picture));
        usleep(100 * 1000);
    }
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    ASSERT_FALSE(captures.empty()) << "the run ended before the screen could be captured";

    // The colours that cover the emulated screen at the end.
    const std::string screen_bytes = read_file(dir.path() / "screen.ppm");
    int width = 0, height = 0, consumed = 0;
    ASSERT_EQ(std::sscanf(screen_bytes.c_str(), "P6\n%d %d\n255\n%n", &width, &height, &consumed),
              2);
    Rgb_Picture screen{
        width, height,
        std::vector<std::uint8_t>(screen_bytes.begin() + consumed, screen_bytes.end())};
    const Colour_Counts picture_colours = count_colours(screen);

    // Some capture taken during the trace shows several of them over many pixels.
    int best = 0;
    for (const Colour_Counts& seen : captures) {
        int found = 0;
        for (const auto& [colour, count] : picture_colours) {
            const auto it = seen.find(colour);
            if (count >= 50 && it != seen.end() && it->second >= 20) ++found;
        }
        best = std::max(best, found);
    }
    EXPECT_GE(best, 3) << captures.size() << " captures";
}

}  // namespace
}  // namespace lumiko
