// The main sequence of a run, from the banner to the statistics report.
#pragma once

#include "platform/math_errors.h"

namespace lumiko {

// Runs the whole sequence and returns the process's exit status: 0 after a completed render,
// otherwise the status of the fatal path that ended the run.
int run(int argc, const char* const* argv);

// The math-error handler: never stops the run and always answers 1 (handled); under the debug
// option it prints one line naming the kind and the function on standard output.
int report_math_error(Math_Error_Kind kind, const char* function_name);

// With the prompt-exit option: two beeps on standard output, then waits for a key.
void wait_for_key_if_prompting();

}  // namespace lumiko
