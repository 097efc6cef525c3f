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
#include <unordered_map>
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

struct Data_File {
    std::FILE* file = nullptr;
    std::string filename;
    int line_number = 0;
    // The character given back last, read again before the file; EOF when there is none.
    int pushed_back = EOF;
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

Tokenizer_State state;

Data_File& current_file() { return state.include_stack[state.include_depth]; }

[[noreturn]] void fatal(const char* format, const char* argument) {
    std::fprintf(stderr, format, argument);
    throw Exit_Request{1};
}

int read_char() {
    Data_File& file = current_file();
    if (file.pushed_back != EOF) {
        const int c = file.pushed_back;
        file.pushed_back = EOF;
        return c;
    }
    // The reader is the only user of the file, on one thread: no locking needed per character.
    return getc_unlocked(file.file);
}

// Characters given back come again in the reverse order; a second one while one is held sends
// the held one back to the file, behind it.
void push_back(int c) {
    if (c == EOF) return;
    Data_File& file = current_file();
    if (file.pushed_back != EOF) std::ungetc(file.pushed_back, file.file);
    file.pushed_back = c;
}

void count_newline(int c) {
    if (c == '\n') ++current_file().line_number;
}

bool is_letter(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(int c) { return c >= '0' && c <= '9'; }
bool is_word_char(int c) { return is_letter(c) || is_digit(c) || c == '_'; }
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

void skip_spaces() {
    for (;;) {
        int c = read_char();
        if (c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r') {
            count_newline(c);
            continue;
        }
        push_back(c);
        return;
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

// No sign and no leading point; '+' never belongs to a number, so 1e+5 is "1e", '+', "5".
void read_number() {
    begin_string();
    append_char(static_cast<char>(read_char()));
    int number_state = 1;
    for (;;) {
        int c = read_char();
        if (c == EOF) token_error("Unexpected end of file");
        bool stored = false;
        if (is_digit(c)) {
            stored = true;
        } else if (number_state == 1 && c == '.') {
            stored = true;
            number_state = 2;
        } else if (number_state <= 2 && (c == 'e' || c == 'E')) {
            stored = true;
            number_state = 3;
        } else if (number_state == 3 && c == '-') {
            stored = true;
        }
        if (!stored) {
            push_back(c);
            break;
        }
        append_char(static_cast<char>(c));
    }
    append_char('\0');
    make_token(FLOAT_TOKEN);
    // The longest leading part that reads as a number: "1e" is 1, "2.5e-" is 2.5.
    // std::from_chars reads the same numbers, correctly rounded as strtod does, at a fraction of
    // the cost; what it refuses (a value out of range) is left to strtod.
    const char* end = state.string_buffer + std::strlen(state.string_buffer);
    double value = 0.0;
    if (std::from_chars(state.string_buffer, end, value).ec == std::errc{}) {
        token.token_float = value;
    } else {
        token.token_float = std::strtod(state.string_buffer, nullptr);
    }
}

// The names of token kinds are in the table for messages only; as words they are identifiers.
bool names_token_kind(std::int16_t id) {
    return id == END_OF_FILE_TOKEN || id == FLOAT_TOKEN || id == IDENTIFIER_TOKEN ||
           id == STRING_TOKEN;
}

// The reserved words by their exact text and by their text in upper case, each keeping the
// first entry of the table with that text, so that a lookup finds the first match of the whole
// table in one step (a large mesh reads hundreds of thousands of words).
struct Reserved_Word_Index {
    std::unordered_map<std::string, std::int16_t> exact;
    std::unordered_map<std::string, std::int16_t> folded;
    Reserved_Word_Index() {
        for (const Reserved_Word& entry : reserved_words) {
            if (names_token_kind(entry.token_id)) continue;
            std::string text = entry.text;
            exact.emplace(text, entry.token_id);
            for (char& c : text) c = to_upper(c);
            folded.emplace(text, entry.token_id);
        }
    }
};

int find_reserved(const char* word) {
    static const Reserved_Word_Index index;
    // Reused, so that looking up words allocates nothing once it has grown.
    static std::string key;
    key.assign(word);
    const bool ignore_case = options.case_mode != case_sensitive;
    if (ignore_case) {
        for (char& c : key) c = to_upper(c);
    }
    const auto& words = ignore_case ? index.folded : index.exact;
    const auto found = words.find(key);
    return found == words.end() ? -1 : found->second;
}

int find_symbol(const char* word) {
    bool ignore_case = options.case_mode == case_insensitive;
    for (int slot = 1; slot <= state.symbol_count; ++slot) {
        if (same_text(word, state.symbol_table[slot].c_str(), ignore_case)) return slot;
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
    begin_string();
    for (;;) {
        int c = read_char();
        if (c == EOF) token_error("Unexpected end of file");
        if (!is_word_char(c)) {
            push_back(c);
            break;
        }
        append_char(static_cast<char>(c));
    }
    append_char('\0');
    const char* word = state.string_buffer;

    static constexpr struct {
        const char* word;
        Case_Mode mode;
    } case_words[] = {{"CASE_SENSITIVE_YES", case_sensitive},
                      {"CASE_SENSITIVE_NO", case_insensitive},
                      {"CASE_SENSITIVE_OPT", case_optional}};
    for (const auto& entry : case_words) {
        if (same_text(word, entry.word, true)) {
            options.case_mode = entry.mode;
            return false;
        }
    }

    int id = find_reserved(word);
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

// Returns false for characters that make no token (ignored ones, comments, illegal ones).
bool read_token_from(int c) {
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
    for (const auto& entry : single_chars) {
        if (c == static_cast<unsigned char>(entry.character)) {
            make_token(entry.id);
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
    included.pushed_back = EOF;
    included.file = open_with_library_path(included.filename, "r");
    if (included.file == nullptr) fatal("Cannot open include file: %s\n", state.string_buffer);
    ++state.include_depth;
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
