// Observing errors of the mathematical functions. The C++ library has no error callback, so the
// system calls these checked forms; each reports a failure to the installed handler and then
// returns the library's own result, so computation always goes on.
#pragma once

#include <cmath>

namespace lumiko {

enum class Math_Error_Kind {
    domain,
    singularity,
    overflow,
    underflow,
    total_loss,
    partial_loss,
    edom,
    erange,
    other
};

using Math_Error_Handler = int (*)(Math_Error_Kind kind, const char* function_name);

// Installs the handler (nullptr: errors are ignored).
void set_math_error_handler(Math_Error_Handler handler);
void signal_math_error(Math_Error_Kind kind, const char* function_name);

// The checks only compare arguments and results, so the common path costs a branch or two.
// NaN arguments are passed through silently: they are the consequence of an earlier error,
// which was reported where it happened.

inline double checked_sqrt(double x) {
    if (x < 0.0) signal_math_error(Math_Error_Kind::domain, "sqrt");
    return std::sqrt(x);
}

inline double checked_log(double x) {
    if (x < 0.0) signal_math_error(Math_Error_Kind::domain, "log");
    if (x == 0.0) signal_math_error(Math_Error_Kind::singularity, "log");
    return std::log(x);
}

inline double checked_acos(double x) {
    if (x < -1.0 || x > 1.0) signal_math_error(Math_Error_Kind::domain, "acos");
    return std::acos(x);
}

inline double checked_asin(double x) {
    if (x < -1.0 || x > 1.0) signal_math_error(Math_Error_Kind::domain, "asin");
    return std::asin(x);
}

// Both arguments 0 has no defined angle; the library answers 0.
inline double checked_atan2(double y, double x) {
    if (y == 0.0 && x == 0.0) signal_math_error(Math_Error_Kind::domain, "atan2");
    return std::atan2(y, x);
}

inline double checked_exp(double x) {
    const double r = std::exp(x);
    if (std::isinf(r) && std::isfinite(x)) signal_math_error(Math_Error_Kind::overflow, "exp");
    if (r == 0.0 && std::isfinite(x)) signal_math_error(Math_Error_Kind::underflow, "exp");
    return r;
}

inline double checked_pow(double x, double y) {
    const double r = std::pow(x, y);
    if (std::isfinite(x) && std::isfinite(y)) {
        if (x < 0.0 && y != std::trunc(y)) {
            signal_math_error(Math_Error_Kind::domain, "pow");
        } else if (x == 0.0 && y < 0.0) {
            signal_math_error(Math_Error_Kind::singularity, "pow");
        } else if (std::isinf(r)) {
            signal_math_error(Math_Error_Kind::overflow, "pow");
        } else if (r == 0.0 && x != 0.0) {
            signal_math_error(Math_Error_Kind::underflow, "pow");
        }
    }
    return r;
}

// An infinite angle has no sine or cosine (a huge number in a scene can read as infinity).
inline double checked_sin(double x) {
    if (std::isinf(x)) signal_math_error(Math_Error_Kind::domain, "sin");
    return std::sin(x);
}

inline double checked_cos(double x) {
    if (std::isinf(x)) signal_math_error(Math_Error_Kind::domain, "cos");
    return std::cos(x);
}

}  // namespace lumiko
