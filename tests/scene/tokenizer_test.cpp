// Tokenizer: numbers, words, strings, comments, case modes, includes, limits and messages.
#include "scene/tokenizer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "run/options.h"
#include "run/exit_request.h"
#include "scene/scene_test_support.h"
#include "scene/token.h"

namespace lumiko {
namespace {

// One token as the scan records it. The defaulted equality compares all four fields, so a table
// entry fails on any difference in kind, text, value or line.
struct Seen_Token {
    int id;
    std::string text;
    double value;  // token_float, for FLOAT tokens
    int line;
    friend bool operator==(const Seen_Token&, const Seen_Token&) = default;
};

// Google Test calls this to show a Seen_Token in failure messages, so a mismatch prints the kind,
// text, value and line rather than raw bytes.
void PrintTo(const Seen_Token& t, std::ostream* os) {
    *os << "{" << t.id << " \"" << t.text << "\" " << t.value << " line " << t.line << "}";
}

// Holds what a single scan produced. The tokens read before a fatal report are kept, so a fatal
// case can still be checked against them.
struct Scan_Result {
    std::vector<Seen_Token> tokens;  // up to but not including End of File
    std::string errors;              // standard error
    int status = 0;                  // 1 when a fatal report ended the scan
};

// Builds on Scene_Files, so each test writes into its own empty folder, and that folder is the
// only library directory.
class Tokenizer_Test : public testing_support::Scene_Files {
  protected:
    // Writes the file and opens it by name, then pulls tokens until END_OF_FILE. The first
    // Exit_Request ends the loop, and its status is kept. Standard output is captured and thrown
    // away, while standard error is returned for exact comparison. The file stays open, so a
    // second scan in the same test needs close_scene_file first.
    Scan_Result scan(const std::string& contents, const std::string& name = "t.dat") {
        write_file(name, contents);
        Scan_Result result;
        ::testing::internal::CaptureStderr();
        ::testing::internal::CaptureStdout();
        try {
            open_scene_file(name);
            for (;;) {
                get_token();
                if (token.token_id == END_OF_FILE_TOKEN) break;
                // token_float is read only for FLOAT tokens. Other kinds record 0.0, so a value
                // left over from an earlier number cannot make an equality check fail.
                double value = token.token_id == FLOAT_TOKEN ? token.token_float : 0.0;
                result.tokens.push_back(
                    {token.token_id, token.token_string, value, token.line_number});
            }
        } catch (const Exit_Request& request) {
            result.status = request.status;
        }
        ::testing::internal::GetCapturedStdout();
        result.errors = ::testing::internal::GetCapturedStderr();
        return result;
    }
};

// One row of the non-fatal table: an input, the exact tokens it must give and the reports it may
// print without stopping the scan.
struct Token_Case {
    const char* name;
    std::string input;
    std::vector<Seen_Token> expected;
    const char* errors;  // non-fatal reports expected on standard error
};

const Token_Case token_cases[] = {
    {"decimal", "5.0 ", {{FLOAT_TOKEN, "5.0", 5.0, 0}}, ""},
    {"leading_point_is_illegal",
     ".5 ",
     {{FLOAT_TOKEN, "5", 5.0, 0}},
     "Error in t.dat line 0\nIllegal character in input file, value is 2e\n"},
    {"minus_is_a_token", "-5 ", {{DASH_TOKEN, "", 0, 0}, {FLOAT_TOKEN, "5", 5.0, 0}}, ""},
    {"negative_exponent", "1e-3 ", {{FLOAT_TOKEN, "1e-3", 0.001, 0}}, ""},
    {"plus_ends_a_number",
     "1e+3 ",
     {{FLOAT_TOKEN, "1e", 1.0, 0}, {PLUS_TOKEN, "", 0, 0}, {FLOAT_TOKEN, "3", 3.0, 0}},
     ""},
    {"point_after_exponent_ends_number",
     "2E5.5 ",
     {{FLOAT_TOKEN, "2E5", 2e5, 0}, {FLOAT_TOKEN, "5", 5.0, 0}},
     "Error in t.dat line 0\nIllegal character in input file, value is 2e\n"},
    {"lines_count_from_zero", "\n\r\nSPHERE\n", {{SPHERE_TOKEN, "SPHERE", 0, 2}}, ""},
    {"brace_comments_nest", "{ a { b\n } c } UNION ", {{UNION_TOKEN, "UNION", 0, 1}}, ""},
    {"c_comment_does_not_nest",
     "/* a /* b */ */ ",
     {{STAR_TOKEN, "", 0, 0}, {SLASH_TOKEN, "", 0, 0}},
     ""},
    {"line_comment_counts_its_newline", "// x\nPLANE // y\n", {{PLANE_TOKEN, "PLANE", 0, 1}}, ""},
    {"line_comment_ends_at_end_of_file", "PLANE // no newline", {{PLANE_TOKEN, "PLANE", 0, 0}}, ""},
    {"slash_alone", "/ ", {{SLASH_TOKEN, "", 0, 0}}, ""},
    {"ignored_characters",
     std::string("#;\x1A\0 SPHERE ;", 13),
     {{SPHERE_TOKEN, "SPHERE", 0, 0}},
     ""},
    {"string_keeps_spaces_and_newlines",
     "\"a b\nc\" X ",
     {{STRING_TOKEN, "a b\nc", 0, 1}, {IDENTIFIER_TOKEN, "X", 0, 1}},
     ""},
    {"reserved_words_ignore_case_by_default",
     "sphere Sphere color COLOUR ",
     {{SPHERE_TOKEN, "sphere", 0, 0},
      {SPHERE_TOKEN, "Sphere", 0, 0},
      {COLOUR_TOKEN, "color", 0, 0},
      {COLOUR_TOKEN, "COLOUR", 0, 0}},
     ""},
    {"token_kind_names_are_identifiers",
     "FLOAT STRING IDENTIFIER ",
     {{IDENTIFIER_TOKEN, "FLOAT", 0, 0},
      {IDENTIFIER_TOKEN, "STRING", 0, 0},
      {IDENTIFIER_TOKEN, "IDENTIFIER", 0, 0}},
     ""},
    {"illegal_high_byte",
     "\xff+ ",
     {{PLUS_TOKEN, "", 0, 0}},
     "Error in t.dat line 0\nIllegal character in input file, value is ff\n"},
    {"closing_brace_is_illegal",
     "} ",
     {},
     "Error in t.dat line 0\nIllegal character in input file, value is 7d\n"},
    {"punctuation",
     "&@`\\|:,$=!^<([%?>)]'*~ ",
     {{AMPERSAND_TOKEN, "", 0, 0},    {AT_TOKEN, "", 0, 0},           {BACK_QUOTE_TOKEN, "", 0, 0},
      {BACKSLASH_TOKEN, "", 0, 0},    {BAR_TOKEN, "", 0, 0},          {COLON_TOKEN, "", 0, 0},
      {COMMA_TOKEN, "", 0, 0},        {DOLLAR_TOKEN, "", 0, 0},       {EQUALS_TOKEN, "", 0, 0},
      {EXCLAMATION_TOKEN, "", 0, 0},  {HAT_TOKEN, "", 0, 0},          {LEFT_ANGLE_TOKEN, "", 0, 0},
      {LEFT_PAREN_TOKEN, "", 0, 0},   {LEFT_SQUARE_TOKEN, "", 0, 0},  {PERCENT_TOKEN, "", 0, 0},
      {QUESTION_TOKEN, "", 0, 0},     {RIGHT_ANGLE_TOKEN, "", 0, 0},  {RIGHT_PAREN_TOKEN, "", 0, 0},
      {RIGHT_SQUARE_TOKEN, "", 0, 0}, {SINGLE_QUOTE_TOKEN, "", 0, 0}, {STAR_TOKEN, "", 0, 0},
      {TILDE_TOKEN, "", 0, 0}},
     ""},
};

// Prints only the case name, so a failing row is named instead of dumped.
void PrintTo(const Token_Case& c, std::ostream* os) { *os << c.name; }

// Crosses the tokenizer fixture with the table rows. Each row runs in a fresh folder with reset
// options.
class Token_Table : public Tokenizer_Test, public ::testing::WithParamInterface<Token_Case> {};

TEST_P(Token_Table, MakesTheExpectedTokens) {
    const Token_Case& c = GetParam();
    Scan_Result result = scan(c.input);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.tokens, c.expected);
    EXPECT_EQ(result.errors, c.errors);
}

// Names each instance after its row, so row names must be unique and usable as test names.
INSTANTIATE_TEST_SUITE_P(Tokenizer, Token_Table, ::testing::ValuesIn(token_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// A case that must stop the scan with status 1. errors is compared against all of standard error,
// including its trailing blank lines.
struct Fatal_Case {
    const char* name;
    std::string input;
    const char* errors;  // all of standard error
};

const std::string name_39(39, 'a');

const Fatal_Case fatal_cases[] = {
    {"identifier_of_39_characters_is_accepted_then_40_fail", name_39 + "\n" + name_39 + "b\n",
     "Error in t.dat line 1\nString too long\n\n"},
    {"word_at_end_of_file", "\nSPHERE", "Error in t.dat line 1\nUnexpected end of file\n\n"},
    {"number_at_end_of_file", "12", "Error in t.dat line 0\nUnexpected end of file\n\n"},
    {"string_without_end_quote", "\"abc\n", "Error in t.dat line 1\nNo end quote for string\n\n"},
    {"string_of_40_characters", '"' + std::string(40, 'x') + '"',
     "Error in t.dat line 0\nString too long\n\n"},
    {"number_of_40_characters", std::string(40, '1') + " ",
     "Error in t.dat line 0\nString too long\n\n"},
    {"open_brace_comment", "{ a {\n b }\n",
     "Error in t.dat line 2\nNo '}' closing comment found\n\n"},
    {"open_c_comment", "/* a\n *", "Error in t.dat line 1\nNo C style closing comment found\n\n"},
    {"include_without_string", "\nINCLUDE x ",
     "Error in t.dat line 1\nExpecting a string after INCLUDE\n\n\n"},
    {"include_at_end_of_file", "INCLUDE \n",
     "Error in t.dat line 1\nExpecting a string after INCLUDE\n\n\n"},
    {"missing_include_file", "INCLUDE \"nope.inc\" ", "Cannot open include file: nope.inc\n"},
};

void PrintTo(const Fatal_Case& c, std::ostream* os) { *os << c.name; }

class Fatal_Table : public Tokenizer_Test, public ::testing::WithParamInterface<Fatal_Case> {};

TEST_P(Fatal_Table, ReportsAndEndsWithStatusOne) {
    Scan_Result result = scan(GetParam().input);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.errors, GetParam().errors);
}

INSTANTIATE_TEST_SUITE_P(Tokenizer, Fatal_Table, ::testing::ValuesIn(fatal_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// No file is open yet, so the report carries no file name or line, just the message and status 1.
TEST_F(Tokenizer_Test, MissingSceneFileIsReportedWithoutPosition) {
    ::testing::internal::CaptureStderr();
    int status = 0;
    try {
        open_scene_file("absent.dat");
    } catch (const Exit_Request& request) {
        status = request.status;
    }
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Cannot open input file\n");
    EXPECT_EQ(status, 1);
}

// Traced through the expected list: "sphere" is a keyword and Ball and ball get slots 1 and 2.
// CASE_SENSITIVE_YES yields no token and makes "sphere" a new identifier in slot 3, while SPHERE
// stays a keyword. After case_sensitive_no, Ball, ball and BALL all find slot 1, and SpHeRe is
// SPHERE again.
TEST_F(Tokenizer_Test, CaseModesDecideWhatIsAWordAndWhichIdentifiersAreOne) {
    // Default (opt): keywords ignore case, identifiers do not.
    write_file("t.dat",
               "sphere Ball ball CASE_SENSITIVE_YES sphere SPHERE "
               "case_sensitive_no Ball ball BALL SpHeRe\n");
    ::testing::internal::CaptureStdout();
    open_scene_file("t.dat");
    // Slot is recorded as 0 for non-identifiers, so only identifier slots are compared.
    std::vector<std::pair<int, int>> seen;  // token id, identifier slot
    for (get_token(); token.token_id != END_OF_FILE_TOKEN; get_token()) {
        seen.emplace_back(token.token_id,
                          token.token_id == IDENTIFIER_TOKEN ? token.identifier_number : 0);
    }
    ::testing::internal::GetCapturedStdout();
    std::vector<std::pair<int, int>> expected = {
        {SPHERE_TOKEN, 0},     {IDENTIFIER_TOKEN, 1}, {IDENTIFIER_TOKEN, 2},
        {IDENTIFIER_TOKEN, 3},  // sphere, now an identifier
        {SPHERE_TOKEN, 0},     {IDENTIFIER_TOKEN, 1}, {IDENTIFIER_TOKEN, 1},
        {IDENTIFIER_TOKEN, 1}, {SPHERE_TOKEN, 0}};
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(options.case_mode, case_insensitive);
    EXPECT_STREQ(symbol_text(3), "sphere");
}

// 499 distinct names fill the table. The repeated id0 reuses its slot, so 500 tokens come back
// with status 0. A fresh name on the second scan is refused with a report that has no position.
TEST_F(Tokenizer_Test, At499IdentifiersTheNextNewOneIsTooMany) {
    std::string scene;
    for (int i = 0; i < 499; ++i) scene += "id" + std::to_string(i) + " ";
    scene += "id0 ";
    Scan_Result accepted = scan(scene + "\n");
    EXPECT_EQ(accepted.status, 0);
    ASSERT_EQ(accepted.tokens.size(), 500u);
    // scan opens without closing, so the first file must be closed before the same name is scanned
    // again.
    close_scene_file();
    Scan_Result refused = scan(scene + "one_more\n");
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.errors, "\nToo many symbols\n");
}

// Once the end is reached, each further get_token returns END_OF_FILE again. Standard output gets
// a single newline however often that happens.
TEST_F(Tokenizer_Test, EndOfFileRepeatsAndPrintsOneNewline) {
    write_file("t.dat", "+");
    ::testing::internal::CaptureStdout();
    open_scene_file("t.dat");
    get_token();
    EXPECT_EQ(token.token_id, PLUS_TOKEN);
    for (int i = 0; i < 3; ++i) {
        get_token();
        EXPECT_EQ(token.token_id, END_OF_FILE_TOKEN);
    }
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "\n");
}

// After unget_token, the next get_token returns the same 1.0 token, and the call after that moves
// on to 2.0.
TEST_F(Tokenizer_Test, UngetHandsBackTheSameTokenOnce) {
    write_file("t.dat", "1 2 ");
    ::testing::internal::CaptureStdout();
    open_scene_file("t.dat");
    get_token();
    unget_token();
    get_token();
    EXPECT_EQ(token.token_float, 1.0);
    get_token();
    EXPECT_EQ(token.token_float, 2.0);
    ::testing::internal::GetCapturedStdout();
}

TEST_F(Tokenizer_Test, IncludedTokensTakeThePlaceOfTheInclude) {
    write_file("inner.inc", "PLANE\n\nINTERSECTION // last line");
    Scan_Result result = scan("SPHERE\n#include \"inner.inc\" UNION\n");
    std::vector<Seen_Token> expected = {{SPHERE_TOKEN, "SPHERE", 0, 0},
                                        {PLANE_TOKEN, "PLANE", 0, 0},
                                        {INTERSECTION_TOKEN, "INTERSECTION", 0, 2},
                                        {UNION_TOKEN, "UNION", 0, 1}};
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.tokens, expected);
}

TEST_F(Tokenizer_Test, TenNestedIncludesAreAcceptedAndAnEleventhIsNot) {
    // level<k>.inc includes level<k+1>.inc; the deepest holds one token.
    for (int k = 1; k <= 11; ++k) {
        write_file("level" + std::to_string(k) + ".inc",
                   k == 11 ? "SPHERE\n" : "\nINCLUDE \"level" + std::to_string(k + 1) + ".inc\"\n");
    }
    Scan_Result too_deep = scan("INCLUDE \"level1.inc\"\n");
    EXPECT_EQ(too_deep.status, 1);
    EXPECT_EQ(too_deep.errors, "Error in level10.inc line 1\nToo many nested include files\n\n\n");
    close_scene_file();

    // Rewriting level10 to hold the token stops the chain at ten includes, which must succeed.
    write_file("level10.inc", "SPHERE\n");
    Scan_Result deepest = scan("INCLUDE \"level1.inc\"\n");
    EXPECT_EQ(deepest.status, 0);
    ASSERT_EQ(deepest.tokens.size(), 1u);
    EXPECT_EQ(deepest.tokens[0].id, SPHERE_TOKEN);
}

TEST_F(Tokenizer_Test, ErrorsInsideAnIncludeNameTheIncludedFile) {
    write_file("bad.inc", "\n\n\"open");
    Scan_Result result = scan("SPHERE\nINCLUDE \"bad.inc\"\n");
    EXPECT_EQ(result.errors, "Error in bad.inc line 2\nNo end quote for string\n\n");
}

// Progress dots go to standard error. 1000 tokens print none, and a 1001st prints one. 79 × 1001
// tokens fill one line of 79 dots, which is then ended by a newline.
TEST_F(Tokenizer_Test, ADotEvery1001TokensAndALineEndAfter79Dots) {
    std::string thousand;
    for (int i = 0; i < 1000; ++i) thousand += "+ ";
    Scan_Result no_dot = scan(thousand + "\n");
    EXPECT_EQ(no_dot.errors, "");
    close_scene_file();
    Scan_Result one_dot = scan(thousand + "+ \n");
    EXPECT_EQ(one_dot.errors, ".");
    close_scene_file();
    std::string many;
    for (int i = 0; i < 79 * 1001; ++i) many += "+ ";
    Scan_Result full_line = scan(many + "\n");
    EXPECT_EQ(full_line.errors, std::string(79, '.') + "\n");
}

// Every number must come out as the nearest double, exactly as strtod reads the same text: plain
// numbers, long mantissas around 2^53, exponents around the exactly held powers of ten, and forms
// with a trailing exponent mark.
TEST_F(Tokenizer_Test, NumbersReadAsStrtodReadsThem) {
    // A fixed seed makes the 3000 drawn texts the same on every run.
    std::mt19937 draw(20261213);
    const auto digits = [&](int count) {
        std::string text;
        for (int i = 0; i < count; ++i) text += static_cast<char>('0' + draw() % 10);
        return text;
    };
    // The fixed texts cover the edges: the integers around 2^53, 1e22 (the largest power of ten a
    // double holds exactly) beside 1e23, trailing "e-" and "E" marks, overflow, the smallest
    // subnormal, and underflow.
    std::vector<std::string> texts = {"0",  "0.0", "00.000", "1.",          "9007199254740991",
                                      "9007199254740992",   "9007199254740993", "1e22",
                                      "1e23", "3e-22",      "3e-23",            "123456789e-22",
                                      "0.1",  "2.5e-",      "7E",               "1e0400",
                                      "4.9e-324", "1e-400", "17976931348623157e292"};
    for (int i = 0; i < 3000; ++i) {
        // At most 15 + 1 + 17 + 4 characters: the buffer holds 40.
        std::string text = digits(1 + static_cast<int>(draw() % 15));
        if (draw() % 2) {
            text += '.';
            text += digits(static_cast<int>(draw() % 18));
        }
        if (draw() % 3 == 0) {
            text += draw() % 2 ? "e" : "E";
            if (draw() % 2) text += "-";
            text += std::to_string(draw() % 40);
        }
        texts.push_back(text);
    }
    // One text per line gives one token each, and the final newline keeps the last number from
    // meeting end of file.
    std::string file;
    for (const std::string& text : texts) {
        file += text;
        file += '\n';
    }
    const Scan_Result result = scan(file);
    ASSERT_EQ(result.status, 0);
    ASSERT_EQ(result.tokens.size(), texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const double expected = std::strtod(texts[i].c_str(), nullptr);
        const double got = result.tokens[i].value;
        // Comparing the bytes demands the very same double, which is stricter than equality under
        // ==.
        EXPECT_EQ(std::memcmp(&expected, &got, sizeof got), 0)
            << texts[i] << ": " << got << " instead of " << expected;
    }
}

// The file is read in blocks; tokens that a block boundary cuts, and the character given back
// after a number, a word or a slash right at a boundary, come out as anywhere else.
TEST_F(Tokenizer_Test, TokensAcrossReadBlocksAreWhole) {
    // The expected lines are 1 and 2 because file[0] is set to a newline further down.
    const std::string tail = "SPHERE 3.25e-1 abc_9 /x\n12";
    const std::vector<Seen_Token> expected = {{SPHERE_TOKEN, "SPHERE", 0, 1},
                                              {FLOAT_TOKEN, "3.25e-1", 0.325, 1},
                                              {IDENTIFIER_TOKEN, "abc_9", 0, 1},
                                              {SLASH_TOKEN, "", 0, 1},
                                              {IDENTIFIER_TOKEN, "x", 0, 1},
                                              {FLOAT_TOKEN, "12", 12.0, 2}};
    // Taken as the read block size. The loop moves the tail across this boundary.
    const std::size_t block = 64 * 1024;
    // The tail starts at offsets from block − tail.size() to block + 1. So the boundary falls
    // after every character of the tail, as well as just after its end and just before its start.
    for (std::size_t padding = block - tail.size(); padding <= block + 1; ++padding) {
        SCOPED_TRACE("padding " + std::to_string(padding));
        std::string file(padding, ' ');
        file[0] = '\n';
        file += tail;
        // The trailing space keeps "12" from running into end of file, which would be fatal.
        file += ' ';
        const Scan_Result result = scan(file);
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.tokens, expected);
        // Closing before the next padding lets scan reopen the rewritten file cleanly.
        close_scene_file();
    }
}

}  // namespace
}  // namespace lumiko
