// The exception that fatal paths throw after printing their message; main turns it into the
// process's exit status. A leaf header: every layer may include it.
#pragma once

namespace lumiko {

struct Exit_Request {
    int status;
};

}  // namespace lumiko
