// The installed math-error handler.
#include "platform/math_errors.h"

namespace lumiko {

namespace {
// The one handler every checked function reports to; null until set_math_error_handler installs
// one.
Math_Error_Handler installed_handler = nullptr;
}

void set_math_error_handler(Math_Error_Handler handler) { installed_handler = handler; }

// The handler's return value is ignored, so reporting never changes the result the caller gets.
void signal_math_error(Math_Error_Kind kind, const char* function_name) {
    if (installed_handler != nullptr) installed_handler(kind, function_name);
}

}  // namespace lumiko
