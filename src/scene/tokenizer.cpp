// Reading the scene file into tokens: include files, comments, numbers, strings, words, the
// case modes and the identifier table.
#include "scene/tokenizer.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <system_error>
#include <vector>

#include "run/exit_request.h"
#include "run/library_path.h"
#include "run/options.h"

namespace lumiko {

Token token;

namespace {

// The main file plus this many nested include levels.
constexpr int max_include_depth = 10;
// Slot 0 is never used, so at most 499 distinct identifiers.
constexpr int symbol_table_size = 500;
// A word, number or string and its terminator must fit.
constexpr int string_buffer_size = 41;
// A progress dot after every this many tokens plus one, and a line end after so many dots.
constexpr int tokens_per_dot = 1000;
constexpr int dots_per_line = 79;

// Characters are read from the file in blocks into a buffer of the file's own. A read that takes
// in a new block returns its first character, so the character read last always lies in the
// block at hand and is given back by stepping back one place.
constexpr std::size_t read_block_size = 64 * 1024;

struct Data_File {
    std::FILE* file = nullptr;
    std::string filename;
    int line_number = 0;
    // The characters read from the file and not yet taken: next ... end − 1 of `buffer`.
    const char* next = nullptr;
    const char* end = nullptr;
};

struct Tokenizer_State {
    std::array<Data_File, max_include_depth + 1> include_stack;
    int include_depth = 0;
    std::vector<std::string> symbol_table;  // empty while no scene file is open
    int symbol_count = 0;
    char string_buffer[string_buffer_size] = {};
    int string_index = 0;
    int token_counter = 0;
    int dot_counter = 0;
};

// One block buffer per include level. Static storage, so opening a file allocates nothing and
// cannot fail for want of memory.
char block_buffers[max_include_depth + 1][read_block_size];

Tokenizer_State state;

Data_File& current_file() { return state.include_stack[state.include_depth]; }

[[noreturn]] void fatal(const char* format, const char* argument) {
    std::fprintf(stderr, format, argument);
    throw Exit_Request{1};
}

void start_reading(int depth) {
    Data_File& file = state.include_stack[depth];
    file.next = file.end = block_buffers[depth];
}

// The next block of the current file; false, leaving the buffer as it is, at its end.
[[gnu::noinline]] bool read_block() {
    Data_File& file = current_file();
    char* buffer = block_buffers[state.include_depth];
    // The reader is the only user of the file, on one thread: no locking needed.
    const std::size_t count = fread_unlocked(buffer, 1, read_block_size, file.file);
    if (count == 0) return false;
    file.next = buffer;
    file.end = buffer + count;
    return true;
}

inline int read_char() {
    Data_File& file = current_file();
    if (file.next == file.end && !read_block()) return EOF;
    return static_cast<unsigned char>(*file.next++);
}

// Gives back the character read last (never more than that one); it comes again next.
inline void push_back(int c) {
    if (c == EOF) return;
    --current_file().next;
}

void count_newline(int c) {
    if (c == '\n') ++current_file().line_number;
}

constexpr bool is_letter(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
constexpr bool is_digit(int c) { return c >= '0' && c <= '9'; }

// What each byte is to the reader, looked up once per character in the loops over words and
// the space between tokens.
enum Char_Class : std::uint8_t { word_char = 1, space_char = 2 };
constexpr std::array<std::uint8_t, 256> char_classes = [] {
    std::array<std::uint8_t, 256> classes{};
    for (int c = 0; c < 256; ++c) {
        if (is_letter(c) || is_digit(c) || c == '_') classes[c] |= word_char;
        if (c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r') {
            classes[c] |= space_char;
        }
    }
    return classes;
}();

bool has_class(char c, Char_Class wanted) {
    return (char_classes[static_cast<unsigned char>(c)] & wanted) != 0;
}
char to_upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool same_text(const char* a, const char* b, bool ignore_case) {
    for (; *a != '\0' && *b != '\0'; ++a, ++b) {
        if (ignore_case ? to_upper(*a) != to_upper(*b) : *a != *b) return false;
    }
    return *a == *b;
}

void begin_string() {
    state.string_index = 0;
    state.string_buffer[0] = '\0';
}

// The index can never pass the end: reaching the buffer size is the error itself.
void append_char(char c) {
    state.string_buffer[state.string_index] = c;
    if (++state.string_index >= string_buffer_size) token_error("String too long");
}

void make_token(std::int16_t id) {
    token.token_id = id;
    token.line_number = current_file().line_number;
    token.filename = current_file().filename.c_str();
    token.token_string = state.string_buffer;
}

// Runs through the buffer directly: most of a large scene file is the space between tokens.
void skip_spaces() {
    Data_File& file = current_file();
    for (;;) {
        const char* p = file.next;
        const char* const end = file.end;
        while (p != end && has_class(*p, space_char)) {
            if (*p == '\n') ++file.line_number;
            ++p;
        }
        file.next = p;
        if (p != end || !read_block()) return;
    }
}

void skip_brace_comment() {
    int depth = 1;
    while (depth > 0) {
        int c = read_char();
        if (c == EOF) token_error("No '}' closing comment found");
        count_newline(c);
        if (c == '{') ++depth;
        if (c == '}') --depth;
    }
}

// The end of the file also ends the comment, so a last line without a newline is fine.
void skip_line_comment() {
    for (;;) {
        int c = read_char();
        if (c == EOF) return;
        if (c == '\n') {
            count_newline(c);
            return;
        }
    }
}

void skip_c_comment() {
    bool after_star = false;
    for (;;) {
        int c = read_char();
        if (c == EOF) token_error("No C style closing comment found");
        count_newline(c);
        if (after_star && c == '/') return;
        after_star = (c == '*');
    }
}

// Called after the opening quote. Newlines inside a string are counted like any other, so
// later messages name the right line.
void read_string() {
    begin_string();
    for (;;) {
        int c = read_char();
        if (c == EOF) token_error("No end quote for string");
        if (c == '"') break;
        count_newline(c);
        append_char(static_cast<char>(c));
    }
    append_char('\0');
    make_token(STRING_TOKEN);
}

// The exact powers of ten that a double holds.
constexpr double exact_powers_of_ten[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                          1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                          1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// Decimal digits with at most one point, gathered as a whole number and a count of digits.
struct Decimal {
    std::uint64_t mantissa = 0;
    int digits = 0;
    int fraction_digits = 0;
    // Whether the whole number is exact in a double (19 digits cannot overflow 64 bits).
    bool exact() const { return digits <= 19 && mantissa < (std::uint64_t{1} << 53); }
};

// Gathers digits [. digits] from p on; returns where they end.
const char* scan_decimal(const char* p, const char* end, Decimal& d) {
    for (; p != end && is_digit(*p); ++p, ++d.digits) d.mantissa = 10 * d.mantissa + (*p - '0');
    if (p != end && *p == '.') {
        for (++p; p != end && is_digit(*p); ++p, ++d.digits, ++d.fraction_digits) {
            d.mantissa = 10 * d.mantissa + (*p - '0');
        }
    }
    return p;
}

// The value of digits [. digits] [e [-] digits] when all of the text is that and its digits,
// read as a whole number m with a power of ten 10^k, have m below 2^53 and |k| at most 22: m and
// 10^|k| are then exact doubles, and one multiplication or division rounds their exact product
// or quotient correctly, giving the double nearest the text as a full conversion does. False
// for anything else.
bool read_simple_number(const char* text, const char* end, double& value) {
    Decimal d;
    const char* p = scan_decimal(text, end, d);
    int scale = -d.fraction_digits;
    if (p != end && (*p == 'e' || *p == 'E')) {
        ++p;
        const bool negative = p != end && *p == '-';
        if (negative) ++p;
        if (p == end) return false;
        int exponent = 0;
        for (; p != end && is_digit(*p) && exponent < 1000; ++p) exponent = 10 * exponent + (*p - '0');
        scale += negative ? -exponent : exponent;
    }
    if (p != end || !d.exact()) return false;
    if (d.mantissa == 0) {
        value = 0.0;
        return true;
    }
    if (scale < -22 || scale > 22) return false;
    const double m = static_cast<double>(d.mantissa);
    value = scale < 0 ? m / exact_powers_of_ten[-scale] : m * exact_powers_of_ten[scale];
    return true;
}

// The longest leading part of a number's text that reads as a number: "1e" is 1, "2.5e-" is
// 2.5. Most numbers take the exact short way; std::from_chars reads the others, correctly
// rounded as strtod does, and what it refuses (a value out of range) is left to strtod.
double number_value(const char* text, int length) {
    const char* end = text + length;
    double value = 0.0;
    if (read_simple_number(text, end, value)) return value;
    if (std::from_chars(text, end, value).ec == std::errc{}) return value;
    return std::strtod(text, nullptr);
}

// Appends to the string buffer the characters of the current file that `accept` takes, up to
// the first one it refuses, which stays unread. The end of the file inside is an error, and so
// is a text that fills the buffer. Works on local copies of the read position, so that storing
// a character does not make the compiler read the position back from memory.
template <class Accept>
void read_while(Accept&& accept) {
    Data_File& file = current_file();
    const char* p = file.next;
    const char* end = file.end;
    int index = state.string_index;
    for (;;) {
        if (p == end) {
            file.next = p;
            if (!read_block()) token_error("Unexpected end of file");
            p = file.next;
            end = file.end;
        }
        const char c = *p;
        if (!accept(c)) break;
        ++p;
        state.string_buffer[index] = c;
        if (++index >= string_buffer_size) {
            file.next = p;
            state.string_index = index;
            token_error("String too long");
        }
    }
    file.next = p;
    state.string_index = index;
}

// Takes the text next ... end − 1 of the current file as the string of the token being made.
void take_text(const char* end) {
    Data_File& file = current_file();
    const auto length = static_cast<std::size_t>(end - file.next);
    std::memcpy(state.string_buffer, file.next, length);
    state.string_buffer[length] = '\0';
    state.string_index = static_cast<int>(length) + 1;
    file.next = end;
}

// The short way for the common number, digits [. digits] with no exponent, lying whole in the
// block read: its value is gathered while it is scanned, and it is exact under the same bounds
// as read_simple_number. False, having taken nothing, for anything else.
bool read_plain_number() {
    const Data_File& file = current_file();
    Decimal d;
    const char* p = scan_decimal(file.next, file.end, d);
    // The block may end inside the number, and the text must fit the string buffer.
    if (p == file.end || *p == 'e' || *p == 'E' || p - file.next >= string_buffer_size - 1 ||
        !d.exact() || d.fraction_digits > 22) {
        return false;
    }
    take_text(p);
    make_token(FLOAT_TOKEN);
    token.token_float = static_cast<double>(d.mantissa) / exact_powers_of_ten[d.fraction_digits];
    return true;
}

// No sign and no leading point; '+' never belongs to a number, so 1e+5 is "1e", '+', "5".
void read_number() {
    if (read_plain_number()) return;
    begin_string();
    append_char(static_cast<char>(read_char()));
    int number_state = 1;
    read_while([&number_state](char c) {
        if (is_digit(c)) return true;
        if (number_state == 1 && c == '.') {
            number_state = 2;
            return true;
        }
        if (number_state <= 2 && (c == 'e' || c == 'E')) {
            number_state = 3;
            return true;
        }
        return number_state == 3 && c == '-';
    });
    append_char('\0');
    make_token(FLOAT_TOKEN);
    token.token_float = number_value(state.string_buffer, state.string_index - 1);
}

// The names of token kinds are in the table for messages only; as words they are identifiers.
bool names_token_kind(std::int16_t id) {
    return id == END_OF_FILE_TOKEN || id == FLOAT_TOKEN || id == IDENTIFIER_TOKEN ||
           id == STRING_TOKEN;
}

// The words of one spelling of the reserved-word table (as written, or in upper case), each
// keeping the first entry of the table with that text, so that a lookup finds the first match of
// the whole table in one step (a large mesh reads hundreds of thousands of words). Open
// addressing over a power-of-two table that stays less than a third full.
class Reserved_Word_Set {
  public:
    void add(const std::string& text, std::int16_t id) {
        std::size_t at = slot_of(hash(text.data(), text.size()));
        for (; !slots_[at].text.empty(); at = (at + 1) & (slot_count - 1)) {
            if (slots_[at].text == text) return;
        }
        slots_[at] = {text, id};
    }

    // The hash of a text is built a character at a time, so that a reader can build it while
    // it goes through the word for other reasons.
    static constexpr std::uint32_t hash_start = 2166136261u;
    static std::uint32_t hash_step(std::uint32_t h, char c) {
        return (h ^ static_cast<unsigned char>(c)) * 16777619u;
    }
    static std::uint32_t hash(const char* text, std::size_t length) {
        std::uint32_t h = hash_start;
        for (std::size_t i = 0; i < length; ++i) h = hash_step(h, text[i]);
        return h;
    }

    // `text_hash` is hash(word, length).
    int find(const char* word, std::size_t length, std::uint32_t text_hash) const {
        for (std::size_t at = slot_of(text_hash);; at = (at + 1) & (slot_count - 1)) {
            const Slot& slot = slots_[at];
            if (slot.text.empty()) return -1;
            if (slot.text.size() == length && std::memcmp(slot.text.data(), word, length) == 0) {
                return slot.id;
            }
        }
    }

  private:
    static constexpr std::size_t slot_count = 512;
    static_assert(3 * reserved_word_count < slot_count);
    struct Slot {
        std::string text;
        std::int16_t id = -1;
    };
    static std::size_t slot_of(std::uint32_t h) { return (h ^ (h >> 15)) & (slot_count - 1); }
    std::array<Slot, slot_count> slots_;
};

struct Reserved_Word_Index {
    Reserved_Word_Set exact;
    Reserved_Word_Set folded;
    Reserved_Word_Index() {
        for (const Reserved_Word& entry : reserved_words) {
            if (names_token_kind(entry.token_id)) continue;
            std::string text = entry.text;
            exact.add(text, entry.token_id);
            for (char& c : text) c = to_upper(c);
            folded.add(text, entry.token_id);
        }
    }
};

// `upper` is the word in upper case, `upper_hash` its hash.
int find_reserved(const char* word, const char* upper, std::size_t length,
                  std::uint32_t upper_hash) {
    static const Reserved_Word_Index index;
    if (options.case_mode != case_sensitive) return index.folded.find(upper, length, upper_hash);
    return index.exact.find(word, length, Reserved_Word_Set::hash(word, length));
}

int find_symbol(const char* word) {
    bool ignore_case = options.case_mode == case_insensitive;
    for (int slot = 1; slot <= state.symbol_count; ++slot) {
        const char* text = state.symbol_table[slot].c_str();
        if (ignore_case ? same_text(word, text, true) : std::strcmp(word, text) == 0) return slot;
    }
    return -1;
}

int add_symbol(const char* word) {
    if (state.symbol_count + 1 >= symbol_table_size) {
        std::fprintf(stderr, "\nToo many symbols\n");
        throw Exit_Request{1};
    }
    try {
        state.symbol_table[state.symbol_count + 1] = word;
    } catch (const std::bad_alloc&) {
        token_error("Cannot allocate space for identifier");
    }
    return ++state.symbol_count;
}

// Returns false when the word only changed the case mode and made no token.
bool read_word() {
    // A word lying whole in the block read, and short enough, is taken in one piece.
    const Data_File& file = current_file();
    const char* p = file.next;
    while (p != file.end && has_class(*p, word_char)) ++p;
    if (p != file.end && p - file.next < string_buffer_size - 1) {
        take_text(p);
    } else {
        begin_string();
        read_while([](char c) { return has_class(c, word_char); });
        append_char('\0');
    }
    const char* word = state.string_buffer;
    const std::size_t length = static_cast<std::size_t>(state.string_index - 1);
    char upper[string_buffer_size];
    std::uint32_t upper_hash = Reserved_Word_Set::hash_start;
    for (std::size_t i = 0; i < length; ++i) {
        upper[i] = to_upper(word[i]);
        upper_hash = Reserved_Word_Set::hash_step(upper_hash, upper[i]);
    }
    upper[length] = '\0';

    static constexpr struct {
        const char* word;
        Case_Mode mode;
    } case_words[] = {{"CASE_SENSITIVE_YES", case_sensitive},
                      {"CASE_SENSITIVE_NO", case_insensitive},
                      {"CASE_SENSITIVE_OPT", case_optional}};
    for (const auto& entry : case_words) {
        if (upper[0] == 'C' && std::strcmp(upper, entry.word) == 0) {
            options.case_mode = entry.mode;
            return false;
        }
    }

    int id = find_reserved(word, upper, length, upper_hash);
    if (id >= 0) {
        make_token(static_cast<std::int16_t>(id));
        return true;
    }
    int slot = find_symbol(word);
    if (slot < 0) slot = add_symbol(word);
    make_token(IDENTIFIER_TOKEN);
    token.identifier_number = static_cast<std::int16_t>(slot);
    return true;
}

// The token of each character that is a token on its own; −1 for the others.
struct Single_Char_Table {
    std::array<std::int16_t, 256> ids;
    Single_Char_Table() {
        static constexpr struct {
            char character;
            Token_Id id;
        } single_chars[] = {
            {'&', AMPERSAND_TOKEN},     {'@', AT_TOKEN},          {'`', BACK_QUOTE_TOKEN},
            {'\\', BACKSLASH_TOKEN},    {'|', BAR_TOKEN},         {':', COLON_TOKEN},
            {',', COMMA_TOKEN},         {'-', DASH_TOKEN},        {'$', DOLLAR_TOKEN},
            {'=', EQUALS_TOKEN},        {'!', EXCLAMATION_TOKEN}, {'^', HAT_TOKEN},
            {'<', LEFT_ANGLE_TOKEN},    {'(', LEFT_PAREN_TOKEN},  {'[', LEFT_SQUARE_TOKEN},
            {'%', PERCENT_TOKEN},       {'+', PLUS_TOKEN},        {'?', QUESTION_TOKEN},
            {'>', RIGHT_ANGLE_TOKEN},   {')', RIGHT_PAREN_TOKEN}, {']', RIGHT_SQUARE_TOKEN},
            {'\'', SINGLE_QUOTE_TOKEN}, {'*', STAR_TOKEN},        {'~', TILDE_TOKEN},
        };
        ids.fill(-1);
        for (const auto& entry : single_chars) ids[static_cast<unsigned char>(entry.character)] = entry.id;
    }
};

// Returns false for characters that make no token (ignored ones, comments, illegal ones).
bool read_token_from(int c) {
    begin_string();
    switch (c) {
        case '\0':
        case 0x1A:
        case '#':
        case ';':
            return false;
        case '{':
            skip_brace_comment();
            return false;
        case '/': {
            int next = read_char();
            if (next == '/') {
                skip_line_comment();
                return false;
            }
            if (next == '*') {
                skip_c_comment();
                return false;
            }
            push_back(next);
            make_token(SLASH_TOKEN);
            return true;
        }
        case '"':
            read_string();
            return true;
        default:
            break;
    }
    if (is_digit(c)) {
        push_back(c);
        read_number();
        return true;
    }
    if (is_letter(c) || c == '_') {
        push_back(c);
        return read_word();
    }
    if (c >= 0 && c < 256) {
        static const Single_Char_Table table;
        const std::int16_t id = table.ids[c];
        if (id >= 0) {
            make_token(id);
            return true;
        }
    }
    std::fprintf(stderr, "Error in %s line %d\n", current_file().filename.c_str(),
                 current_file().line_number);
    std::fprintf(stderr, "Illegal character in input file, value is %02x\n", c);
    return false;
}

void open_include_file() {
    skip_spaces();
    if (read_char() != '"') token_error("Expecting a string after INCLUDE\n");
    read_string();
    // Checked before the depth changes, so the message names the INCLUDE's own line.
    if (state.include_depth >= max_include_depth) token_error("Too many nested include files\n");
    Data_File& included = state.include_stack[state.include_depth + 1];
    try {
        included.filename = state.string_buffer;
    } catch (const std::bad_alloc&) {
        fatal("Out of memory opening include file: %s\n", state.string_buffer);
    }
    included.line_number = 0;
    included.file = open_with_library_path(included.filename, "r");
    if (included.file == nullptr) fatal("Cannot open include file: %s\n", state.string_buffer);
    ++state.include_depth;
    start_reading(state.include_depth);
}

void count_progress() {
    if (++state.token_counter <= tokens_per_dot) return;
    state.token_counter = 0;
    std::fprintf(stderr, ".");
    std::fflush(stderr);
    if (++state.dot_counter >= dots_per_line) {
        state.dot_counter = 0;
        std::fprintf(stderr, "\n");
    }
}

}  // namespace

void open_scene_file(const std::string& name) {
    close_scene_file();
    Data_File& scene = state.include_stack[0];
    scene.file = open_with_library_path(name, "r");
    if (scene.file == nullptr) {
        std::fprintf(stderr, "Cannot open input file\n");
        throw Exit_Request{1};
    }
    scene.filename = name;
    scene.line_number = 0;
    start_reading(0);
    try {
        state.symbol_table.assign(symbol_table_size, std::string());
    } catch (const std::bad_alloc&) {
        close_scene_file();
        std::fprintf(stderr, "Cannot allocate space for symbol table\n");
        throw Exit_Request{1};
    }
    token.filename = scene.filename.c_str();
}

void close_scene_file() {
    for (Data_File& entry : state.include_stack) {
        if (entry.file != nullptr) std::fclose(entry.file);
    }
    state = Tokenizer_State{};
    token = Token{};
}

void get_token() {
    if (token.unget_token) {
        token.unget_token = false;
        return;
    }
    if (token.end_of_file) return;
    token.token_id = END_OF_FILE_TOKEN;
    if (current_file().file == nullptr) {
        token.end_of_file = true;
        return;
    }
    for (;;) {
        skip_spaces();
        int c = read_char();
        if (c == EOF) {
            if (state.include_depth == 0) {
                begin_string();
                make_token(END_OF_FILE_TOKEN);
                token.end_of_file = true;
                std::printf("\n");
                return;
            }
            Data_File& finished = current_file();
            std::fclose(finished.file);
            finished.file = nullptr;
            --state.include_depth;
            continue;
        }
        if (!read_token_from(c)) continue;
        if (token.token_id == INCLUDE_TOKEN) {
            open_include_file();
            continue;
        }
        count_progress();
        return;
    }
}

void unget_token() { token.unget_token = true; }

void token_error(const char* message) {
    std::fprintf(stderr, "Error in %s line %d\n", current_file().filename.c_str(),
                 current_file().line_number);
    std::fprintf(stderr, "%s\n\n", message);
    throw Exit_Request{1};
}

const char* symbol_text(int identifier_number) {
    if (identifier_number < 1 || identifier_number > state.symbol_count) return "";
    return state.symbol_table[identifier_number].c_str();
}

}  // namespace lumiko
