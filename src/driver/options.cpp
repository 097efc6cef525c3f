// The options record, its three sources (defaults file, environment variable, command line),
// the usage text and the echo of the options in effect.
#include "driver/options.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <new>
#include <string>

#include "driver/statistics_report.h"
#include "render/frame.h"
#include "run/exit_request.h"

namespace lumiko {


namespace {

// Counts the file-name arguments of the command line; only one is allowed.
int file_name_arguments = 0;

// An option word read from a line is collected here: 79 characters and the terminator.
constexpr std::size_t word_buffer_size = 80;
// add_library_directory rejects an eleventh name with an exit, whichever source it came from.
constexpr std::size_t max_library_directories = 10;
// Larger buffers gain nothing and could not be allocated anyway; this keeps n x 1024 in an int.
constexpr long max_buffer_kilobytes = 1024L * 1024L;
// A count of zero or below, or one of a few bytes, still gives a 512-byte buffer.
constexpr int min_buffer_bytes = 512;

// Tests the same characters isspace does in the C locale, whatever locale is set.
bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// The argument is converted to unsigned char first, since toupper and tolower are undefined for
// negative values other than EOF.
char upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }
char lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

// A decimal integer at the start of the text (after blanks, with an optional sign); false when
// none is there. Values beyond the range of long are held at its ends.
bool read_integer(const std::string& text, long& value) {
    // strtol skips leading blanks and stops at the first non-digit, so "12abc" reads 12. An empty
    // text reads nothing, so "+b" alone leaves the buffer size as it was.
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (end == text.c_str()) return false;
    value = v;
    return true;
}

// When no number is present, the field keeps its value; "+a" alone only switches the flag.
bool read_number(const std::string& text, double& value) {
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    if (end == text.c_str()) return false;
    value = v;
    return true;
}

// The 16-bit fields keep the nearest value they can hold rather than a wrapped-around one.
void read_short(const std::string& text, std::int16_t& field) {
    // Text without an integer leaves the field as it was. "+w70000" stores 32767.
    long v;
    if (!read_integer(text, v)) return;
    if (v > std::numeric_limits<std::int16_t>::max()) v = std::numeric_limits<std::int16_t>::max();
    if (v < std::numeric_limits<std::int16_t>::min()) v = std::numeric_limits<std::int16_t>::min();
    field = static_cast<std::int16_t>(v);
}

void set_flag(Option_Flag flag, bool on) {
    if (on) {
        options.option_flags |= flag;
    } else {
        // ~ promotes the flag to int, so the cast brings the mask back to 16 bits before the and.
        options.option_flags &= static_cast<std::uint16_t>(~flag);
    }
}

// The limit is checked before the name is stored. A failed allocation ends the run with status 1
// rather than std::bad_alloc.
void add_library_directory(const std::string& name) {
    if (options.library_directories.size() >= max_library_directories) {
        std::fprintf(stderr, "Too many library directories specified\n");
        throw Exit_Request{1};
    }
    try {
        options.library_directories.push_back(name);
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "Cannot allocate memory for library pathname\n");
        throw Exit_Request{1};
    }
}

// The stream is closed even when parse_option_line throws Exit_Request partway through a file.
struct File_Closer {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File_Pointer = std::unique_ptr<std::FILE, File_Closer>;

// Lines of any length: a long line is never split into words that lose their sign.
void read_option_lines(std::FILE* file) {
    // Each '\n' ends a line, and a last line without one is still parsed. A '\r' stays in the
    // line, but is_blank treats it as a word break.
    std::string line;
    int c;
    while ((c = std::fgetc(file)) != EOF) {
        if (c == '\n') {
            parse_option_line(line);
            line.clear();
        } else {
            line += static_cast<char>(c);
        }
    }
    if (!line.empty()) parse_option_line(line);
}

// A file that does not open is skipped without a message, whether it is the defaults file or a
// name from the command line.
void read_options_from(const char* file_name) {
    File_Pointer file(std::fopen(file_name, "r"));
    if (file) read_option_lines(file.get());
}

}  // namespace

void reset_options() {
    options = Options{};
    // The count is cleared too, so a later run may name its own options file.
    file_name_arguments = 0;
}

// A word is a sign, a letter in either case, and the text after them. A malformed or unknown word
// is reported and ignored, and the run goes on. '+' or '-' turns a flag on or off; options that
// only take a value, such as w or e, ignore the sign, so "-w320" sets width 320.
void apply_option(std::string_view word) {
    if (word.size() < 2 || (word[0] != '+' && word[0] != '-')) {
        std::fprintf(stderr, "\nInvalid option: %s\n\n", std::string(word).c_str());
        return;
    }
    const bool on = word[0] == '+';
    const std::string text(word.substr(2));
    switch (lower(word[1])) {
        case 'a': {
            double threshold;
            if (read_number(text, threshold)) options.antialias_threshold = threshold;
            set_flag(antialias, on);
            break;
        }
        case 'b': {
            long kilobytes;
            if (!read_integer(text, kilobytes)) break;
            if (kilobytes < 0) kilobytes = 0;
            if (kilobytes > max_buffer_kilobytes) kilobytes = max_buffer_kilobytes;
            // "+b4" gives 4096 bytes.
            const int bytes = static_cast<int>(kilobytes * 1024);
            options.output_buffer_size = bytes < min_buffer_bytes ? min_buffer_bytes : bytes;
            break;
        }
        case 'c':
            set_flag(continue_trace, on);
            break;
        case 'd':
            set_flag(display, on);
            // "+dvh" gives display format 'V' and palette 'H'. A missing letter becomes '0', which
            // load_palette and palette_index treat as the hue palette.
            options.display_format = text.empty() ? '0' : upper(text[0]);
            options.palette_option = text.size() < 2 ? '0' : upper(text[1]);
            break;
        case 'e':
            read_short(text, options.end_line);
            break;
        case 'f':
            set_flag(output_file, on);
            // "+f" alone means Targa. Letters are lowercased, although create_output accepts
            // either case.
            options.output_format = text.empty() ? 't' : lower(text[0]);
            break;
        case 'h':
            read_short(text, frame.screen_height);
            break;
        case 'i':
            options.input_file_name = text;
            break;
        case 'l':
            add_library_directory(text);
            break;
        case 'o':
            options.output_file_name = text;
            break;
        case 'p':
            set_flag(prompt_exit, on);
            break;
        case 'q':
            read_short(text, options.quality);
            break;
        case 's':
            read_short(text, options.start_line);
            break;
        case 't': {
            // y gives case sensitivity, n gives case insensitivity, and anything else, an empty
            // text included, gives the optional mode.
            const char c = text.empty() ? '\0' : lower(text[0]);
            options.case_mode = c == 'y'   ? case_sensitive
                                : c == 'n' ? case_insensitive
                                           : case_optional;
            break;
        }
        case 'v':
            set_flag(verbose, on);
            options.verbose_format = text.empty() ? '1' : upper(text[0]);
            break;
        case 'w':
            read_short(text, frame.screen_width);
            break;
        case 'x':
            set_flag(early_exit, on);
            break;
        case 'z':
            set_flag(debug, on);
            break;
        default:
            std::fprintf(stderr, "\nInvalid option: %s\n\n", std::string(word).c_str());
            break;
    }
}

// Splits a line at blanks into words, each applied as it ends. A word must start with '+' or '-',
// otherwise the run ends with status 1. A NUL ends the line early.
void parse_option_line(std::string_view line) {
    char word[word_buffer_size];
    std::size_t length = 0;
    bool in_word = false;
    bool cut = false;

    const auto finish_word = [&] {
        word[length] = '\0';
        // A longer word would not fit the buffer; the rest is dropped, and said so, since a cut
        // file name would otherwise fail later with no hint why.
        if (cut) {
            std::fprintf(stderr, "\nOption word cut to %d characters: %s\n",
                         static_cast<int>(word_buffer_size - 1), word);
        }
        apply_option(std::string_view(word, length));
        in_word = false;
        cut = false;
        length = 0;
    };

    for (const char c : line) {
        if (c == '\0') break;
        if (!in_word) {
            if (is_blank(c)) continue;
            if (c != '+' && c != '-') {
                std::fprintf(stderr, "\nBad default file format.  Offending char: (%c), val: %d.\n",
                             c, static_cast<unsigned char>(c));
                throw Exit_Request{1};
            }
            in_word = true;
            // The sign always fits, since each word starts at length 0.
            word[length++] = c;
        } else if (is_blank(c)) {
            finish_word();
        } else if (length < word_buffer_size - 1) {
            word[length++] = c;
        } else {
            // Characters past the 79th are dropped; the message comes when the word ends.
            cut = true;
        }
    }
    if (in_word) finish_word();
}

void read_options_file(const char* file_name) {
    ++file_name_arguments;
    // The count is incremented first, so the second name ends the run even if the first file never
    // opened.
    if (file_name_arguments > 1) {
        std::fprintf(stderr, "\nOnly %d file names are allowed in a command line.", 1);
        throw Exit_Request{1};
    }
    read_options_from(file_name);
}

// Sources are applied in the order defaults file, LUMIKOOPT, command line left to right, so a
// later word overwrites a value set earlier. Library directories accumulate across all three
// sources towards the limit of ten.
void read_option_sources(int argc, const char* const* argv) {
    // The defaults file is looked for in the current directory only.
    read_options_from("lumiko.def");
    if (const char* environment = std::getenv("LUMIKOOPT")) parse_option_line(environment);
    for (int i = 1; i < argc; ++i) {
        // An empty argument starts with '\0', so it is taken as a file name.
        if (argv[i][0] == '+' || argv[i][0] == '-') {
            apply_option(argv[i]);
        } else {
            read_options_file(argv[i]);
        }
    }
}

void write_usage_text(std::FILE* stream) {
    static const char* const usage_lines[] = {
        "\nUsage:",
        "\n   trace  [+/-] Option1 [+/-] Option2",
        "\n",
        "\n Options:",
        "\n    t  = CASE SENSITIVE y = yes(old style) n=no o=opt(default)",
        "\n    dxy = display in format x, using palette option y",
        "\n    vx  = verbose in format x",
        "\n    p  = prompt exit",
        "\n    x  = enable early exit by key hit",
        "\n    fx = write output file in format x",
        "\n         ft - Uncompressed Targa-24  fd - Ostra/QRT Dump  fr - 3 Raw Files",
        "\n    a  = perform antialiasing",
        "\n    c  = continue aborted trace",
        "\n    qx = image quality 0=rough, 9=full",
        "\n    lxxx = library path prefix",
        "\n    wxxx = width of the screen",
        "\n    hxxx = height of the screen",
        "\n    sxxx = start at line number xxx",
        "\n    exxx = end at line number xxx",
        "\n    bxxx = Use xxx kilobytes for output file buffer space",
        "\n    ifilename = input file name",
        "\n    ofilename = output file name",
        "\n",
    };
    // Each line is passed through "%s", so nothing in the text is read as a conversion.
    for (const char* line : usage_lines) std::fprintf(stream, "%s", line);
}

// Writes to standard error and always ends the run with status 1.
void print_usage() {
    write_usage_text(stderr);
    throw Exit_Request{1};
}

// Scans every argument before any option is applied, and the first of --help or --version found
// wins. The caller then returns, so the exit status is 0.
bool answer_information_option(int argc, const char* const* argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view word = argv[i];
        if (word == "--help") {
            write_usage_text(stdout);
            return true;
        }
        if (word == "--version") {
            print_version();
            return true;
        }
    }
    return false;
}

void print_options_in_effect() {
    std::fprintf(stderr, "Options in effect: ");
    std::fprintf(stderr, options.has(continue_trace) ? "+c " : "-c ");
    if (options.has(display)) {
        std::fprintf(stderr, "+d%c%c ", options.display_format, options.palette_option);
    } else {
        std::fprintf(stderr, "-d ");
    }
    if (options.has(verbose)) {
        std::fprintf(stderr, "+v%c ", options.verbose_format);
    } else {
        std::fprintf(stderr, "-v ");
    }
    if (options.has(output_file)) {
        std::fprintf(stderr, "+f%c ", options.output_format);
    } else {
        std::fprintf(stderr, "-f ");
    }
    std::fprintf(stderr, options.has(prompt_exit) ? "+p " : "-p ");
    std::fprintf(stderr, options.has(early_exit) ? "+x " : "-x ");
    if (options.has(antialias)) {
        std::fprintf(stderr, "+a%f ", options.antialias_threshold);
    } else {
        std::fprintf(stderr, "-a ");
    }
    if (options.has(debug)) std::fprintf(stderr, "+z ");
    // The size is shown in whole kilobytes, so the 512-byte minimum echoes as -b0.
    if (options.output_buffer_size != 0) {
        std::fprintf(stderr, "-b%d ", options.output_buffer_size / 1024);
    }
    // These values are echoed with '-' whatever sign set them.
    std::fprintf(stderr, "-q%d -w%d -h%d -s%d -e%d\n-i%s ", options.quality, frame.screen_width,
                 frame.screen_height, options.start_line, options.end_line,
                 options.input_file_name.c_str());
    if (options.has(output_file)) std::fprintf(stderr, "-o%s ", options.output_file_name.c_str());
    for (const std::string& directory : options.library_directories) {
        std::fprintf(stderr, "-l%s ", directory.c_str());
    }
    std::fprintf(stderr, "\n");
}

}  // namespace lumiko
