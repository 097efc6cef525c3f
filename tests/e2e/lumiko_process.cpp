// Running the lumiko binary as a child process.
#include "e2e/lumiko_process.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace lumiko::testing_support {

namespace {

std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

// The statistics' trace time depends on the clock: a render of a few milliseconds that crosses a
// second boundary already reports one second. It is left out, so that tests can compare the
// rest of standard output exactly.
std::string without_time_line(const std::string& text) {
    std::string kept;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        end = end == std::string::npos ? text.size() : end + 1;
        if (text.compare(start, 17, "  Time For Trace:") != 0)
            kept.append(text, start, end - start);
        start = end;
    }
    return kept;
}

Run_Result run_lumiko(const Run_Setup& setup) {
    // The captured streams go to files beside the run, outside its working directory so that
    // they never look like files the program made.
    char scratch_pattern[] = "/tmp/lumiko-run-XXXXXX";
    if (mkdtemp(scratch_pattern) == nullptr) std::abort();
    const std::filesystem::path scratch = scratch_pattern;
    const auto in_path = scratch / "stdin", out_path = scratch / "stdout",
               err_path = scratch / "stderr";
    {
        std::ofstream in(in_path, std::ios::binary);
        in << setup.input;
    }

    std::vector<std::string> args{LUMIKO_BINARY};
    args.insert(args.end(), setup.arguments.begin(), setup.arguments.end());
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(setup.directory.c_str()) != 0) _exit(127);
        if (setup.lumikoopt) {
            setenv("LUMIKOOPT", setup.lumikoopt->c_str(), 1);
        } else {
            unsetenv("LUMIKOOPT");
        }
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "LUMIKO_VIDEO", "LUMIKO_SCREENSHOT",
                                 "LUMIKO_EXHAUSTIVE", "LUMIKO_THREADS"}) {
            unsetenv(name);
        }
        for (const auto& [name, value] : setup.environment) setenv(name.c_str(), value.c_str(), 1);
        if (setup.file_size_limit > 0) {
            const rlimit limit{static_cast<rlim_t>(setup.file_size_limit),
                               static_cast<rlim_t>(setup.file_size_limit)};
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(127);
            std::signal(SIGXFSZ, SIG_IGN);  // an ignored signal stays ignored across exec
        }
        const int in = open(in_path.c_str(), O_RDONLY);
        const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0 || err < 0) _exit(127);
        dup2(in, STDIN_FILENO);
        dup2(out, STDOUT_FILENO);
        dup2(err, STDERR_FILENO);
        execv(argv[0], argv.data());
        _exit(127);
    }
    Run_Result result;
    int wait_status = 0;
    rusage usage{};
    if (pid > 0 && wait4(pid, &wait_status, 0, &usage) == pid) {
        if (WIFEXITED(wait_status)) result.status = WEXITSTATUS(wait_status);
        result.peak_kilobytes = usage.ru_maxrss;
    }
    result.out = without_time_line(read_file(out_path));
    result.err = read_file(err_path);
    std::error_code ignored;
    std::filesystem::remove_all(scratch, ignored);
    return result;
}

}  // namespace lumiko::testing_support
