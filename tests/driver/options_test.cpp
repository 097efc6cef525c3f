// Option words, option lines, options files, the usage text and the echo of the options.
#include "driver/options.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "driver/expected_usage.h"
#include "e2e/temp_dir.h"
#include "render/frame.h"
#include "run/exit_request.h"

namespace lumiko {
namespace {

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

// Resets the options and the frame before each test so that each one starts from the start-up
// values the echo test shows, such as width 100 and quality 9.
class Option_Test : public testing::Test {
  protected:
    void SetUp() override {
        reset_options();
        frame = Frame{};
    }
    void TearDown() override { reset_options(); }

    // Runs an action that must end the run; returns what it printed on standard error.
    static std::string expect_exit(const std::function<void()>& action, int status = 1) {
        CaptureStderr();
        try {
            action();
            ADD_FAILURE() << "the run went on";
        } catch (const Exit_Request& request) {
            EXPECT_EQ(request.status, status);
        }
        return GetCapturedStderr();
    }

    static std::string echo() {
        CaptureStderr();
        print_options_in_effect();
        return GetCapturedStderr();
    }
};

struct Word_Case {
    std::string line;
    std::function<void()> check;
};

TEST_F(Option_Test, OptionLinesSetTheirFields) {
    // The +b cases, whose lines hold their own checks, give kilobytes times 1024 (4 → 4096). Zero
    // or a negative value gives 512, an empty value gives 0 and a huge one stops at 1 GiB. The +t
    // cases give 2 for none, 'o' or an unknown letter, 0 for 'Y' and 1 for 'n'.
    const Word_Case cases[] = {
        {"+v -d +a0.2",
         [] {
             EXPECT_TRUE(options.has(verbose));
             // A bare "+v" sets the format to '1'.
             EXPECT_EQ(options.verbose_format, '1');
             EXPECT_FALSE(options.has(display));
             EXPECT_TRUE(options.has(antialias));
             EXPECT_EQ(options.antialias_threshold, 0.2);
         }},
        // '+' and '-' inside a word do not start a new one; "-x" is no number.
        {"+a-x",
         [] {
             EXPECT_TRUE(options.has(antialias));
             // The value "-x" is not a number, so the threshold keeps its reset value of 0.3, and
             // the 'x' inside the word is not read as the early-exit option.
             EXPECT_EQ(options.antialias_threshold, 0.3);
             EXPECT_FALSE(options.has(early_exit));
         }},
        {"-a0.5",
         [] {
             // The minus clears the flag but still stores the value.
             EXPECT_FALSE(options.has(antialias));
             EXPECT_EQ(options.antialias_threshold, 0.5);
         }},
        {"+b0", [] { EXPECT_EQ(options.output_buffer_size, 512); }},
        {"+b4", [] { EXPECT_EQ(options.output_buffer_size, 4096); }},
        {"-b-3", [] { EXPECT_EQ(options.output_buffer_size, 512); }},
        {"+b", [] { EXPECT_EQ(options.output_buffer_size, 0); }},
        {"+b99999999999999", [] { EXPECT_EQ(options.output_buffer_size, 1024 * 1024 * 1024); }},
        {"+f",
         [] {
             EXPECT_TRUE(options.has(output_file));
             // A bare "+f" picks format 't'. An upper-case letter is stored lower-case, so "+fD"
             // gives 'd'.
             EXPECT_EQ(options.output_format, 't');
         }},
        {"+fD", [] { EXPECT_EQ(options.output_format, 'd'); }},
        {"+f -fr",
         [] {
             // The later word wins for the flag, while its letter still sets the format.
             EXPECT_FALSE(options.has(output_file));
             EXPECT_EQ(options.output_format, 'r');
         }},
        {"+d",
         [] {
             EXPECT_TRUE(options.has(display));
             EXPECT_EQ(options.display_format, '0');
             EXPECT_EQ(options.palette_option, '0');
         }},
        {"+dvg",
         [] {
             // Display and palette letters are stored upper-case, and a missing palette letter
             // gives '0'.
             EXPECT_EQ(options.display_format, 'V');
             EXPECT_EQ(options.palette_option, 'G');
         }},
        {"+dv", [] { EXPECT_EQ(options.palette_option, '0'); }},
        {"+t", [] { EXPECT_EQ(options.case_mode, 2); }},
        {"+to", [] { EXPECT_EQ(options.case_mode, 2); }},
        {"+tx", [] { EXPECT_EQ(options.case_mode, 2); }},
        {"+tY", [] { EXPECT_EQ(options.case_mode, 0); }},
        {"-tn", [] { EXPECT_EQ(options.case_mode, 1); }},
        {"+vo", [] { EXPECT_EQ(options.verbose_format, 'O'); }},
        {"+W320 +H200 +Q3 +S10 +E20",
         [] {
             // Upper-case option letters act like their lower-case forms.
             EXPECT_EQ(frame.screen_width, 320);
             EXPECT_EQ(frame.screen_height, 200);
             EXPECT_EQ(options.quality, 3);
             EXPECT_EQ(options.start_line, 10);
             EXPECT_EQ(options.end_line, 20);
         }},
        // A value that holds no number leaves the field; trailing text after one is ignored.
        {"+e +q3x +wabc",
         [] {
             // A bare "+e" leaves end_line at -1, "+q3x" reads 3 and "+wabc" leaves the width at
             // 100.
             EXPECT_EQ(options.end_line, -1);
             EXPECT_EQ(options.quality, 3);
             EXPECT_EQ(frame.screen_width, 100);
         }},
        // 16-bit fields keep the nearest value they can hold.
        {"+w70000 +h-99999",
         [] {
             // For example, 70000 becomes 32767 and -99999 becomes -32768.
             EXPECT_EQ(frame.screen_width, 32767);
             EXPECT_EQ(frame.screen_height, -32768);
         }},
        {"+c +p +x +z",
         [] {
             // Each of c, p, x and z sets its own bit, and the matching minus word clears only
             // that bit.
             EXPECT_EQ(options.option_flags, continue_trace | prompt_exit | early_exit | debug);
         }},
        {"+c +p +x +z -c -p -x -z", [] { EXPECT_EQ(options.option_flags, 0); }},
        {"\t+iscene.pov\r\n +oout.tga\v\f",
         [] {
             // Tab, carriage return, newline, vertical tab and form feed all separate words.
             EXPECT_EQ(options.input_file_name, "scene.pov");
             EXPECT_EQ(options.output_file_name, "out.tga");
         }},
        {"+lC:\\lib +l/usr/share/scenes/",
         [] {
             // Each +l word appends one entry, kept exactly as written with backslashes and a
             // trailing slash.
             EXPECT_EQ(options.library_directories,
                       (std::vector<std::string>{"C:\\lib", "/usr/share/scenes/"}));
         }},
        // Everything after a NUL is not part of the line.
        {std::string("+q1\0 w", 6), [] { EXPECT_EQ(options.quality, 1); }},
    };
    // Each case starts from a fresh reset. A valid line must print nothing on standard error.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        reset_options();
        frame = Frame{};
        CaptureStderr();
        parse_option_line(c.line);
        EXPECT_EQ(GetCapturedStderr(), "");
        c.check();
    }
}

TEST_F(Option_Test, UnknownLettersAreReportedAndIgnored) {
    const std::pair<const char*, const char*> cases[] = {
        {"+k", "\nInvalid option: +k\n\n"},
        {"-Y12", "\nInvalid option: -Y12\n\n"},
        {"+", "\nInvalid option: +\n\n"},
    };
    for (const auto& [word, message] : cases) {
        reset_options();
        CaptureStderr();
        // "+q4" comes after the bad word to show that parsing goes on past it.
        parse_option_line(std::string(word) + " +q4");
        // The message repeats the whole word, value included, between blank lines. A lone "+" is
        // reported too.
        EXPECT_EQ(GetCapturedStderr(), message);
        EXPECT_EQ(options.quality, 4);  // the run goes on with the next word
    }
}

// A character outside a word, anything other than '+', '-' or white space, ends the run with
// status 1. The message gives the character and its code, for example 119 for 'w' and 59 for ';'.
TEST_F(Option_Test, ACharacterOutsideAWordEndsTheRun) {
    EXPECT_EQ(expect_exit([] { parse_option_line("w320"); }),
              "\nBad default file format.  Offending char: (w), val: 119.\n");
    reset_options();
    EXPECT_EQ(expect_exit([] { parse_option_line("+w320 ;comment"); }),
              "\nBad default file format.  Offending char: (;), val: 59.\n");
    EXPECT_EQ(frame.screen_width, 320);  // words before the fault were applied
}

TEST_F(Option_Test, LongWordsInALineAreCutCommandLineWordsAreNot) {
    const std::string name(120, 'n');
    CaptureStderr();
    parse_option_line("+i" + name + " +q2");
    // The word is cut to 79 characters, which is "+i" plus 77 characters of the name. Parsing then
    // goes on to "+q2".
    const std::string cut = name.substr(0, 77);
    EXPECT_EQ(GetCapturedStderr(), "\nOption word cut to 79 characters: +i" + cut + "\n");
    EXPECT_EQ(options.input_file_name, cut);
    EXPECT_EQ(options.quality, 2);

    // apply_option takes a single word, as on the command line, and keeps all 120 characters.
    apply_option("+i" + name);
    EXPECT_EQ(options.input_file_name, name);
}

TEST_F(Option_Test, AnEleventhLibraryDirectoryEndsTheRun) {
    // Ten directories are accepted, and only the eleventh ends the run.
    for (int i = 0; i < 10; ++i) apply_option("+l/dir" + std::to_string(i));
    EXPECT_EQ(options.library_directories.size(), 10u);
    EXPECT_EQ(expect_exit([] { apply_option("+l/one-too-many"); }),
              "Too many library directories specified\n");
}

TEST_F(Option_Test, OptionsFilesAreReadLineByLineAndOnlyOneIsAllowed) {
    testing_support::Temp_Dir dir;
    // Lines longer than any fixed line buffer stay whole.
    const auto file =
        dir.write("opts", "+q2 +w10\n" + std::string(300, ' ') + "+h20\n-i" + std::string(60, 'x'));
    // The file shows that 300 leading spaces are skipped, that a last line without a newline is
    // still read, and that "-i" sets the name just as "+i" does.
    read_options_file(file.c_str());
    EXPECT_EQ(options.quality, 2);
    EXPECT_EQ(frame.screen_width, 10);
    EXPECT_EQ(frame.screen_height, 20);
    EXPECT_EQ(options.input_file_name, std::string(60, 'x'));
    // A second options file ends the run even when it is the same file. This message has no
    // trailing newline.
    EXPECT_EQ(expect_exit([&] { read_options_file(file.c_str()); }),
              "\nOnly 1 file names are allowed in a command line.");
}

TEST_F(Option_Test, AMissingOptionsFileIsIgnoredButStillCounts) {
    testing_support::Temp_Dir dir;
    const auto missing = dir.path() / "missing";
    CaptureStderr();
    // A missing file prints nothing, yet the next read still counts it as the one file allowed.
    read_options_file(missing.c_str());
    EXPECT_EQ(GetCapturedStderr(), "");
    EXPECT_EQ(expect_exit([&] { read_options_file(missing.c_str()); }),
              "\nOnly 1 file names are allowed in a command line.");
}

TEST_F(Option_Test, UsageTextIsExact) {
    // Printing the usage ends the run with status 1.
    EXPECT_EQ(expect_exit([] { print_usage(); }), expected_usage_text);
}

TEST_F(Option_Test, EchoOfStartUpValues) {
    // At start-up each flag shows '-' and each number is always echoed with '-'. The buffer size
    // is left out here, and the input name goes on a second line followed by a space.
    EXPECT_EQ(echo(),
              "Options in effect: -c -d -v -f -p -x -a -q9 -w100 -h100 -s0 -e-1\n"
              "-iobject.dat \n");
}

TEST_F(Option_Test, EchoOfEveryOption) {
    // The echo gives the threshold with six decimals, display and verbose letters upper-case, the
    // file format lower-case and every library directory as its own -l word.
    parse_option_line("+c +dvg +vo +fD +p +x +a0.2 +z +b4 -q5 +w320 +h200 +s10 +e20");
    parse_option_line("+iscene.pov +oout.dis +l/lib +l/other/");
    EXPECT_EQ(echo(),
              "Options in effect: +c +dVG +vO +fd +p +x +a0.200000 +z -b4 "
              "-q5 -w320 -h200 -s10 -e20\n-iscene.pov -oout.dis -l/lib -l/other/ \n");
}

TEST_F(Option_Test, EchoLeavesOutTheOutputNameWhenTheOutputIsOff) {
    // With output off the output name is left out, but the buffer size set by "-b1" is still
    // echoed.
    parse_option_line("-f +oout.dis -b1");
    EXPECT_EQ(echo(),
              "Options in effect: -c -d -v -f -p -x -a -b1 -q9 -w100 -h100 -s0 -e-1\n"
              "-iobject.dat \n");
}

}  // namespace
}  // namespace lumiko
