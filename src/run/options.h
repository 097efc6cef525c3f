// The run settings chosen by the user, with their start-up values. A leaf record: every layer
// reads it; reading option words is the driver's job.
#pragma once

#include <cstdint>
#include <string>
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

// Back to the start-up values.
inline void reset_option_values() { options = Options{}; }

}  // namespace lumiko
