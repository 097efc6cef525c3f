// The installed closing step.
#include "run/close_down.h"

namespace lumiko {
namespace {

Close_Down_Hook close_down_hook = nullptr;

}  // namespace

void set_close_down_hook(Close_Down_Hook hook) { close_down_hook = hook; }

void close_everything() {
    if (close_down_hook != nullptr) close_down_hook();
}

}  // namespace lumiko
