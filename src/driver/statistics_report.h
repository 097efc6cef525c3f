// The banner printed first and the statistics report printed after a completed render.
#pragma once

#include "run/statistics.h"

namespace lumiko {

// A few lines naming the program and its version, on standard error.
void print_banner();
// One line on standard output: "Lumiko" and the version.
void print_version();
// The counters and the trace time, on standard output; lines whose counters are 0 are left out.
void print_statistics(const Statistics& totals);

}  // namespace lumiko
