// Closes the display and the output file before a fatal path ends the run. It prints nothing
// and ends nothing: the caller unwinds afterwards.
#pragma once

namespace lumiko {

void close_everything();

}  // namespace lumiko
