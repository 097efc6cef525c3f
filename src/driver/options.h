// Reading the option words from their three sources, the usage text and the options echo.
#pragma once

#include <cstdio>
#include <string_view>

#include "run/options.h"

namespace lumiko {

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
// The usage text, on `stream`.
void write_usage_text(std::FILE* stream);
// Prints the usage text on standard error and throws Exit_Request{1}.
[[noreturn]] void print_usage();
// The long options that answer a question instead of rendering, looked for among the
// command-line arguments only: "--help" prints the usage text, "--version" the version line,
// both on standard output. True when one was answered (the first found); the run then ends with
// status 0 and prints nothing else.
bool answer_information_option(int argc, const char* const* argv);
// The echo of the options in effect, on standard error.
void print_options_in_effect();

}  // namespace lumiko
