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

}  // namespace lumiko
