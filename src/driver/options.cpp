// The options record and its start-up values.
#include "driver/options.h"

namespace lumiko {

Options options;

void reset_options() { options = Options{}; }

}  // namespace lumiko
