// The checked math functions: which arguments are reported, as what kind, under which name,
// and that the library's own result comes back unchanged.
#include "platform/math_errors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <optional>
#include <string>

namespace lumiko {
namespace {

// One entry per handler call; the tests check how many arrived and their kind and function name.
struct Report {
    Math_Error_Kind kind;
    std::string function;
};
// Kept at namespace scope so that record, installed as a plain function, can reach it.
std::vector<Report> reports;

int record(Math_Error_Kind kind, const char* function_name) {
    reports.push_back({kind, function_name});
    return 1;
}

// Pairs the checked call with the value the library gives for the same argument. kind and function
// give the report expected, if any.
struct Case {
    const char* label;
    std::function<double()> checked;
    std::function<double()> library;
    std::optional<Math_Error_Kind> kind;  // nothing: no report expected
    const char* function;
};

// NaN never equals itself, so any two NaNs count as the same. Otherwise the bits are compared, so
// -0.0 and 0.0 differ, as the "sqrt -0" case needs.
bool same_double(double a, double b) {
    return (std::isnan(a) && std::isnan(b)) || std::memcmp(&a, &b, sizeof a) == 0;
}

TEST(MathErrors, CheckedFunctionsReportAndReturnTheLibraryResult) {
    using K = Math_Error_Kind;
    // The edge cases matter: acos(-1) lies on the domain edge and is not reported, and pow(-2, 3)
    // has an integer exponent and passes. atan2(0, 0) is reported as a domain error even though
    // the library gives 0.
    const Case cases[] = {
        {"sqrt -1", [] { return checked_sqrt(-1); }, [] { return std::sqrt(-1.0); }, K::domain,
         "sqrt"},
        {"sqrt 4", [] { return checked_sqrt(4); }, [] { return 2.0; }, std::nullopt, ""},
        {"sqrt -0", [] { return checked_sqrt(-0.0); }, [] { return -0.0; }, std::nullopt, ""},
        {"log -1", [] { return checked_log(-1); }, [] { return std::log(-1.0); }, K::domain, "log"},
        {"log 0", [] { return checked_log(0); }, [] { return -HUGE_VAL; }, K::singularity, "log"},
        {"acos 2", [] { return checked_acos(2); }, [] { return std::acos(2.0); }, K::domain,
         "acos"},
        {"acos -1", [] { return checked_acos(-1); }, [] { return std::acos(-1.0); }, std::nullopt,
         ""},
        {"asin -1.5", [] { return checked_asin(-1.5); }, [] { return std::asin(-1.5); }, K::domain,
         "asin"},
        {"atan2 0 0", [] { return checked_atan2(0, 0); }, [] { return 0.0; }, K::domain, "atan2"},
        {"atan2 1 0", [] { return checked_atan2(1, 0); }, [] { return std::atan2(1.0, 0.0); },
         std::nullopt, ""},
        {"exp 1000", [] { return checked_exp(1000); }, [] { return HUGE_VAL; }, K::overflow, "exp"},
        {"exp -1000", [] { return checked_exp(-1000); }, [] { return 0.0; }, K::underflow, "exp"},
        {"exp 1", [] { return checked_exp(1); }, [] { return std::exp(1.0); }, std::nullopt, ""},
        {"pow -8 1/3", [] { return checked_pow(-8, 1.0 / 3); },
         [] { return std::pow(-8.0, 1.0 / 3); }, K::domain, "pow"},
        {"pow -2 3", [] { return checked_pow(-2, 3); }, [] { return -8.0; }, std::nullopt, ""},
        {"pow 0 -1", [] { return checked_pow(0, -1); }, [] { return HUGE_VAL; }, K::singularity,
         "pow"},
        {"pow 10 400", [] { return checked_pow(10, 400); }, [] { return HUGE_VAL; }, K::overflow,
         "pow"},
        {"pow 10 -400", [] { return checked_pow(10, -400); }, [] { return 0.0; }, K::underflow,
         "pow"},
        {"pow 0 2", [] { return checked_pow(0, 2); }, [] { return 0.0; }, std::nullopt, ""},
        {"sin inf", [] { return checked_sin(INFINITY); }, [] { return std::sin(INFINITY); },
         K::domain, "sin"},
        {"cos -inf", [] { return checked_cos(-INFINITY); }, [] { return std::cos(-INFINITY); },
         K::domain, "cos"},
        {"cos 0", [] { return checked_cos(0); }, [] { return 1.0; }, std::nullopt, ""},
    };
    // The handler is installed for the whole loop and removed at the end, so later tests start
    // without it.
    set_math_error_handler(record);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Cleared for each case, so "exactly one report" counts only this case's call.
        reports.clear();
        EXPECT_TRUE(same_double(c.checked(), c.library()));
        if (c.kind) {
            ASSERT_EQ(reports.size(), 1u);
            EXPECT_EQ(reports[0].kind, *c.kind);
            EXPECT_EQ(reports[0].function, c.function);
        } else {
            EXPECT_TRUE(reports.empty());
        }
    }
    set_math_error_handler(nullptr);
}

// With no handler, sqrt(-1) still returns the library's NaN instead of failing.
TEST(MathErrors, WithoutHandlerErrorsAreIgnored) {
    set_math_error_handler(nullptr);
    EXPECT_TRUE(std::isnan(checked_sqrt(-1)));
}

}  // namespace
}  // namespace lumiko
