// Runs the built lumiko binary in a folder with chosen arguments, environment variable and
// standard input, and collects what it printed and its exit status.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace lumiko::testing_support {

struct Run_Result {
    int status = -1;          // exit status; -1 when the process did not exit normally
    std::string out;          // standard output, without the statistics' trace time line
    std::string err;          // standard error
    long peak_kilobytes = 0;  // the most memory the process held at once (resident)
};

struct Run_Setup {
    std::filesystem::path directory;       // the working directory
    std::vector<std::string> arguments;    // after the program's name
    std::optional<std::string> lumikoopt;  // the LUMIKOOPT variable; unset when empty
    std::string input;                     // standard input
    // Further environment variables. DISPLAY, WAYLAND_DISPLAY, LUMIKO_VIDEO,
    // LUMIKO_SCREENSHOT, LUMIKO_EXHAUSTIVE and LUMIKO_THREADS are unset unless given here, so
    // that no run opens a window or finds another machine than the test asks for, and the
    // caller's environment does not change a run.
    std::vector<std::pair<std::string, std::string>> environment = {};
    // The largest file the process may write, in bytes (0: no limit). Past it a write fails
    // (the signal it would raise is ignored).
    long file_size_limit = 0;
};

Run_Result run_lumiko(const Run_Setup& setup);

// `text` without its "  Time For Trace:" line.
std::string without_time_line(const std::string& text);

}  // namespace lumiko::testing_support
