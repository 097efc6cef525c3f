// Observing errors of the mathematical functions. The C++ library has no error callback, so the
// system calls these checked forms; each reports a failure to the installed handler and then
// returns the library's own result, so computation always goes on.
#pragma once

#include <cmath>

namespace lumiko {

enum class Math_Error_Kind { domain, singularity, overflow, underflow, total_loss, partial_loss, edom, erange, other };

using Math_Error_Handler = int (*)(Math_Error_Kind kind, const char* function_name);

// Installs the handler (nullptr: errors are ignored).
void set_math_error_handler(Math_Error_Handler handler);
void signal_math_error(Math_Error_Kind kind, const char* function_name);

inline double checked_sqrt(double x) {
    if (x < 0.0) signal_math_error(Math_Error_Kind::domain, "sqrt");
    return std::sqrt(x);
}

inline double checked_pow(double x, double y) {
    const double result = std::pow(x, y);
    if (x < 0.0 && std::trunc(y) != y) {
        signal_math_error(Math_Error_Kind::domain, "pow");
    } else if (x == 0.0 && y < 0.0) {
        signal_math_error(Math_Error_Kind::singularity, "pow");
    } else if (std::isinf(result) && std::isfinite(x) && std::isfinite(y)) {
        signal_math_error(Math_Error_Kind::overflow, "pow");
    }
    return result;
}

inline double checked_exp(double x) {
    const double result = std::exp(x);
    if (std::isinf(result) && std::isfinite(x)) {
        signal_math_error(Math_Error_Kind::overflow, "exp");
    } else if (result == 0.0 && std::isfinite(x)) {
        signal_math_error(Math_Error_Kind::underflow, "exp");
    }
    return result;
}

}  // namespace lumiko
