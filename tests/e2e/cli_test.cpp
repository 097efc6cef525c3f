// The lumiko binary from the command line: the usage text, the three option sources and their
// order, the echo, and the driver's failure messages and exit statuses.
#include <gtest/gtest.h>

#include <string>

#include "driver/expected_usage.h"
#include "e2e/lumiko_process.h"
#include "e2e/temp_dir.h"

namespace lumiko {
namespace {

using testing_support::run_lumiko;
using testing_support::Run_Result;
using testing_support::Temp_Dir;

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

bool ends_with(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// The banner comes first, whatever else is printed.
void expect_banner_first(const Run_Result& r) {
    EXPECT_EQ(r.err.rfind("\nLumiko Ray Tracer", 0), 0u) << r.err;
}

TEST(Command_Line, NoArgumentsPrintsBannerAndUsageEvenWithADefaultsFile) {
    Temp_Dir dir;
    dir.write("lumiko.def", "+w320 +fx\n");
    const Run_Result r = run_lumiko({dir.path(), {}, "+q1", ""});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    expect_banner_first(r);
    EXPECT_TRUE(ends_with(r.err, expected_usage_text)) << r.err;
    EXPECT_FALSE(contains(r.err, "Options in effect")) << r.err;
}

struct Source_Case {
    const char* label;
    const char* defaults_file;  // nullptr: none
    std::optional<std::string> lumikoopt;
    std::vector<std::string> arguments;
    const char* options_file;  // written as "opts" when not nullptr
    const char* echo;
};

TEST(Command_Line, LaterSourcesOverrideEarlierOnesInTheEcho) {
    const Source_Case cases[] = {
        {"defaults only",
         "+w320 +h200\n-q5 +v\n",
         std::nullopt,
         {"+x"},
         nullptr,
         "Options in effect: -c -d +v1 -f -p +x -a -q5 -w320 -h200 -s0 -e200\n-iobject.dat \n"},
        {"environment over defaults, arguments over both",
         "+w320 +h200 -q5",
         "+w640 +q7 +a0.2",
         {"+q3"},
         nullptr,
         "Options in effect: -c -d -v -f -p -x +a0.200000 -q3 -w640 -h200 -s0 -e200\n"
         "-iobject.dat \n"},
        // Without an e option the end line is the final screen height.
        {"end line from -h50",
         nullptr,
         std::nullopt,
         {"-h50"},
         nullptr,
         "Options in effect: -c -d -v -f -p -x -a -q9 -w100 -h50 -s0 -e50\n-iobject.dat \n"},
        {"explicit end line",
         "+e10",
         std::nullopt,
         {"+h50"},
         nullptr,
         "Options in effect: -c -d -v -f -p -x -a -q9 -w100 -h50 -s0 -e10\n-iobject.dat \n"},
        // An options file is read where it stands among the arguments.
        {"options file in the middle",
         nullptr,
         "+q1",
         {"+q4", "opts", "+w11"},
         "+q2 +w10\n+iscene.pov",
         "Options in effect: -c -d -v -f -p -x -a -q2 -w11 -h100 -s0 -e100\n-iscene.pov \n"},
        {"missing options file",
         nullptr,
         std::nullopt,
         {"nothing-here", "+q6"},
         nullptr,
         "Options in effect: -c -d -v -f -p -x -a -q6 -w100 -h100 -s0 -e100\n-iobject.dat \n"},
        {"library directories in order",
         "+l/a",
         "+l/b/",
         {"+l/c", "+dvg", "+z"},
         nullptr,
         "Options in effect: -c +dVG -v -f -p -x -a +z -q9 -w100 -h100 -s0 -e100\n"
         "-iobject.dat -l/a -l/b/ -l/c \n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Temp_Dir dir;
        if (c.defaults_file) dir.write("lumiko.def", c.defaults_file);
        if (c.options_file) dir.write("opts", c.options_file);
        const Run_Result r = run_lumiko({dir.path(), c.arguments, c.lumikoopt, ""});
        expect_banner_first(r);
        EXPECT_TRUE(contains(r.err, c.echo)) << r.err;
        // No scene file exists here, so the run cannot get as far as rendering.
        EXPECT_EQ(r.status, 1);
        EXPECT_FALSE(contains(r.out, "Statistics")) << r.out;
    }
}

struct Failure_Case {
    const char* label;
    const char* defaults_file;
    std::optional<std::string> lumikoopt;
    std::vector<std::string> arguments;
    const char* message;  // printed on standard error, last, with no echo before it
};

TEST(Command_Line, FailuresPrintTheirMessageAndEndWithStatus1) {
    std::vector<std::string> eleven_directories;
    for (int i = 0; i < 11; ++i) eleven_directories.push_back("+l/lib" + std::to_string(i));
    const Failure_Case cases[] = {
        {"unsigned word in the defaults file",
         "+q3\nw320\n",
         std::nullopt,
         {"+q2"},
         "\nBad default file format.  Offending char: (w), val: 119.\n"},
        {"unsigned word in the environment",
         nullptr,
         "+q3 q4",
         {"+q2"},
         "\nBad default file format.  Offending char: (q), val: 113.\n"},
        {"a second file name",
         nullptr,
         std::nullopt,
         {"missing-1", "+q2", "missing-2"},
         "\nOnly 1 file names are allowed in a command line."},
        {"eleven library directories", nullptr, std::nullopt, eleven_directories,
         "Too many library directories specified\n"},
        {"unknown output format",
         nullptr,
         std::nullopt,
         {"+fx"},
         "Unrecognized output file format x\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Temp_Dir dir;
        if (c.defaults_file) dir.write("lumiko.def", c.defaults_file);
        const Run_Result r = run_lumiko({dir.path(), c.arguments, c.lumikoopt, ""});
        EXPECT_EQ(r.status, 1);
        expect_banner_first(r);
        EXPECT_TRUE(ends_with(r.err, c.message)) << r.err;
        EXPECT_FALSE(contains(r.err, "Options in effect")) << r.err;
        EXPECT_EQ(r.out, "");
    }
}

TEST(Command_Line, AnInvalidOptionIsReportedAndTheRunGoesOn) {
    Temp_Dir dir;
    const Run_Result r = run_lumiko({dir.path(), {"+k", "+q4"}, std::nullopt, ""});
    EXPECT_TRUE(
        contains(r.err, "\nInvalid option: +k\n\nOptions in effect: -c -d -v -f -p -x -a -q4"))
        << r.err;
}

// The long options answer on standard output, with no banner, whatever else the sources hold:
// a defaults file that would fail the run is never read.
TEST(Command_Line, HelpAndVersionAnswerOnStandardOutputAndSucceed) {
    struct Case {
        std::vector<std::string> arguments;
        std::string out;
    };
    const Case cases[] = {
        {{"--help"}, expected_usage_text},
        {{"+w10", "--help", "-iscene.dat"}, expected_usage_text},
        {{"--version"}, "Lumiko 0.1.0\n"},
        {{"--version", "--help"}, "Lumiko 0.1.0\n"},
    };
    for (const Case& c : cases) {
        Temp_Dir dir;
        dir.write("lumiko.def", "not an option\n");
        const Run_Result r = run_lumiko({dir.path(), c.arguments, "+k", ""});
        EXPECT_EQ(r.status, 0) << c.arguments[0];
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, "");
    }
}

// Long options are read on the command line only: elsewhere a word with two minus signs is the
// invalid option it always was.
TEST(Command_Line, LongOptionsInTheEnvironmentAreInvalidOptions) {
    Temp_Dir dir;
    const Run_Result r = run_lumiko({dir.path(), {"+q4"}, "--help", ""});
    EXPECT_TRUE(contains(r.err, "\nInvalid option: --help\n\nOptions in effect: ")) << r.err;
    EXPECT_EQ(r.out.find("Usage"), std::string::npos) << r.out;
}

// A folder opens as a stream but holds no scene: the run must fail as for a missing file
// rather than render an empty picture and report success.
TEST(Command_Line, AFolderGivenAsTheSceneCannotBeOpened) {
    Temp_Dir dir;
    dir.write("scene.dat/inside", "");
    const Run_Result r = run_lumiko({dir.path(), {"-iscene.dat", "-w1", "-h1"}, std::nullopt, ""});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(ends_with(r.err, "-iscene.dat \nCannot open input file\n")) << r.err;
    EXPECT_FALSE(contains(r.out, "Statistics")) << r.out;
}

}  // namespace
}  // namespace lumiko
