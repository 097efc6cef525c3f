// The keyboard as the renderer polls it: a non-blocking key test and a blocking key read, where
// an extended key (arrows, function keys) reads as 0 followed by a second code.
//
// When the keyboard is a terminal it is switched to unbuffered, unechoed input on first use and
// restored by restore_terminal(), which the driver calls on every way out of the run (and which
// also runs on exit and on the usual terminating signals). When it is not a terminal (a pipe, a
// file, no input at all), key_pressed() never reports a key and read_key() reads one byte,
// returning key_end_of_input when there is none.
#pragma once

namespace lumiko {

inline constexpr int key_end_of_input = -1;

bool key_pressed();
int read_key();

// Puts the terminal back as it was before the first key test; does nothing when it was never
// changed. Safe to call any number of times.
void restore_terminal();

// Restores the terminal when the scope that owns it ends, however it ends.
class Terminal_Guard {
  public:
    Terminal_Guard() = default;
    Terminal_Guard(const Terminal_Guard&) = delete;
    Terminal_Guard& operator=(const Terminal_Guard&) = delete;
    ~Terminal_Guard() { restore_terminal(); }
};

// Keys typed elsewhere than the terminal (the live display's window). While a source is set,
// key_pressed() also reports its keys and read_key() waits for a key from either; the source
// gives an extended key as 0 followed by its second code, as the terminal does.
struct Key_Source {
    bool (*key_waiting)();
    int (*take_key)();
};
void set_key_source(const Key_Source* source);

// Reads keys from another descriptor instead of standard input (tests use a pipe or a
// pseudo-terminal). Restores the terminal of the previous descriptor first.
void use_keyboard_descriptor(int fd);

}  // namespace lumiko
