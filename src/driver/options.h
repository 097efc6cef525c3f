// The run settings chosen by the user. A leaf record: every layer may read it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lumiko {

enum Option_Flag : std::uint16_t {
    display = 0x0001,
    verbose = 0x0002,
    output_file = 0x0004,
    prompt_exit = 0x0008,
    antialias = 0x0010,
    debug = 0x0020,
    early_exit = 0x0080,
    continue_trace = 0x0100,
};

enum Case_Mode : std::int16_t { case_sensitive = 0, case_insensitive = 1, case_optional = 2 };

struct Options {
    std::uint16_t option_flags = 0;
    char display_format = 0;
    char palette_option = 0;
    char verbose_format = 0;
    char output_format = 0;
    double antialias_threshold = 0.3;
    std::int16_t quality = 9;
    std::int16_t start_line = 0;
    std::int16_t end_line = -1;  // -1: the screen height, filled in after all sources are read
    int output_buffer_size = 0;  // bytes; 0 = no buffer size chosen
    std::string input_file_name = "object.dat";
    std::string output_file_name;
    std::vector<std::string> library_directories;
    std::int16_t case_mode = case_optional;

    bool has(Option_Flag f) const { return (option_flags & f) != 0; }
};

extern Options options;

// Back to the start-up values (also forgets the options files already named).
void reset_options();

// The option readers. Fatal errors print their message on standard error and throw
// Exit_Request{1}.

// The defaults file "lumiko.def", the environment variable "LUMIKOOPT", then the command-line
// arguments after the program's name.
void read_option_sources(int argc, const char* const* argv);
// One word: a sign, a letter (either case) and the option's text.
void apply_option(std::string_view word);
// Splits a line into option words and applies each; stops at the end or at a NUL character.
void parse_option_line(std::string_view line);
// A file-name argument of the command line: at most one is allowed; a file that does not open
// is ignored.
void read_options_file(const char* file_name);
// Prints the usage text on standard error and throws Exit_Request{1}.
[[noreturn]] void print_usage();
// The echo of the options in effect, on standard error.
void print_options_in_effect();

}  // namespace lumiko
