// Keyboard polling on a POSIX terminal, with the translation of escape sequences into the
// two-code form of extended keys.
#include "platform/keyboard.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <iterator>

namespace lumiko {

namespace {

// Signals that end the process by default and can come from the terminal or a supervisor; the
// handler puts the terminal back and lets the signal do what it would have done.
constexpr int restoring_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

struct Keyboard_State {
    int fd = STDIN_FILENO;
    bool raw_active = false;
    termios saved{};
    int pending_code = -1;  // second code of an extended key, not read yet
    int terminal = -1;      // whether fd is a terminal: -1 not asked yet, then 0 or 1
    bool exit_hook_installed = false;
    const Key_Source* source = nullptr;
    // The handlers found when raw mode began, put back when it ends; installed[i] says which
    // of restoring_signals were taken over.
    struct sigaction previous[std::size(restoring_signals)]{};
    bool installed[std::size(restoring_signals)]{};
};

Keyboard_State keyboard;

void restore_and_reraise(int signal_number) {
    if (keyboard.raw_active) tcsetattr(keyboard.fd, TCSANOW, &keyboard.saved);
    std::signal(signal_number, SIG_DFL);
    std::raise(signal_number);
}

void restore_at_exit() { restore_terminal(); }

// A signal that is ignored, or that the program already handles (the render loop stops cleanly
// on some), is left as it is: those paths unwind through the driver, which restores the
// terminal itself.
void take_over_signals() {
    for (std::size_t i = 0; i < std::size(restoring_signals); ++i) {
        struct sigaction current {};
        if (sigaction(restoring_signals[i], nullptr, &current) != 0) continue;
        if ((current.sa_flags & SA_SIGINFO) != 0 || current.sa_handler != SIG_DFL) continue;
        struct sigaction action {};
        action.sa_handler = restore_and_reraise;
        sigemptyset(&action.sa_mask);
        keyboard.installed[i] =
            sigaction(restoring_signals[i], &action, &keyboard.previous[i]) == 0;
    }
}

// Puts back every handler take_over_signals replaced, so nothing of the keyboard outlives the
// raw mode.
void give_back_signals() {
    for (std::size_t i = 0; i < std::size(restoring_signals); ++i) {
        if (!keyboard.installed[i]) continue;
        sigaction(restoring_signals[i], &keyboard.previous[i], nullptr);
        keyboard.installed[i] = false;
    }
}

// Asked once per descriptor: the render loop tests for a key before every pixel.
bool is_terminal() {
    if (keyboard.terminal < 0) keyboard.terminal = isatty(keyboard.fd) == 1 ? 1 : 0;
    return keyboard.terminal == 1;
}

// Unbuffered, unechoed input; signals (Ctrl-C) still work.
void enter_raw_mode() {
    if (keyboard.raw_active || !is_terminal()) return;
    if (tcgetattr(keyboard.fd, &keyboard.saved) != 0) return;
    termios raw = keyboard.saved;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    if (tcsetattr(keyboard.fd, TCSANOW, &raw) != 0) return;
    keyboard.raw_active = true;
    if (!keyboard.exit_hook_installed) {
        std::atexit(restore_at_exit);
        keyboard.exit_hook_installed = true;
    }
    take_over_signals();
}

bool byte_waiting(int timeout_ms) {
    pollfd p{keyboard.fd, POLLIN, 0};
    int n;
    do {
        n = poll(&p, 1, timeout_ms);
    } while (n < 0 && errno == EINTR);
    return n > 0 && (p.revents & (POLLIN | POLLHUP)) != 0;
}

// One byte, or key_end_of_input at end of input or on a read error.
int read_byte() {
    unsigned char c;
    ssize_t n;
    do {
        n = read(keyboard.fd, &c, 1);
    } while (n < 0 && errno == EINTR);
    return n == 1 ? c : key_end_of_input;
}

// The bytes of an escape sequence arrive together; a lone escape key is followed by nothing
// within this time.
constexpr int escape_sequence_wait_ms = 25;

// Second codes of the extended keys, as the keyboard reports them on a PC.
int code_of_final_byte(int final_byte) {
    switch (final_byte) {
        case 'A':
            return 72;  // up
        case 'B':
            return 80;  // down
        case 'C':
            return 77;  // right
        case 'D':
            return 75;  // left
        case 'H':
            return 71;  // home
        case 'F':
            return 79;  // end
        case 'P':
            return 59;  // F1
        case 'Q':
            return 60;  // F2
        case 'R':
            return 61;  // F3
        case 'S':
            return 62;  // F4
        default:
            return final_byte;
    }
}

int code_of_numbered_key(int number, int final_byte) {
    switch (number) {
        case 2:
            return 82;  // insert
        case 3:
            return 83;  // delete
        case 5:
            return 73;  // page up
        case 6:
            return 81;  // page down
        default:
            return final_byte;
    }
}

// After an escape byte: reads the rest of the sequence, if any, and gives the second code of
// the extended key it names, or -1 when the escape key was pressed alone.
int read_escape_sequence() {
    if (!byte_waiting(escape_sequence_wait_ms)) return -1;
    const int introducer = read_byte();
    if (introducer == 'O') {
        if (!byte_waiting(escape_sequence_wait_ms)) return introducer;
        return code_of_final_byte(read_byte());
    }
    if (introducer != '[') return introducer < 0 ? -1 : introducer;
    // Parameters and intermediates, then a final byte in 0x40..0x7E; bounded so that a stream
    // of garbage cannot keep the reader here.
    int number = 0;
    for (int i = 0; i < 16 && byte_waiting(escape_sequence_wait_ms); ++i) {
        const int c = read_byte();
        if (c < 0) break;
        if (c >= 0x40 && c <= 0x7E) {
            return c == '~' ? code_of_numbered_key(number, c) : code_of_final_byte(c);
        }
        if (c >= '0' && c <= '9') number = number * 10 + (c - '0');
    }
    return '[';
}

// With a second source of keys: waits until either has a key. Returns true when the terminal
// has one (and the source none).
bool wait_for_terminal_or_source() {
    constexpr int poll_ms = 20;
    while (keyboard.source != nullptr && !keyboard.source->key_waiting()) {
        if (is_terminal()) {
            enter_raw_mode();
            if (byte_waiting(poll_ms)) return true;
        } else {
            poll(nullptr, 0, poll_ms);
        }
    }
    return keyboard.source == nullptr;
}

}  // namespace

bool key_pressed() {
    if (keyboard.pending_code >= 0) return true;
    if (keyboard.source != nullptr && keyboard.source->key_waiting()) return true;
    if (!is_terminal()) return false;
    enter_raw_mode();
    return byte_waiting(0);
}

int read_key() {
    if (keyboard.pending_code >= 0) {
        const int code = keyboard.pending_code;
        keyboard.pending_code = -1;
        return code;
    }
    if (keyboard.source != nullptr && !wait_for_terminal_or_source()) {
        return keyboard.source->take_key();
    }
    if (!is_terminal()) return read_byte();
    enter_raw_mode();
    const int c = read_byte();
    if (c != 0x1B) return c;
    const int second = read_escape_sequence();
    if (second < 0) return c;
    keyboard.pending_code = second;
    return 0;
}

void restore_terminal() {
    if (!keyboard.raw_active) return;
    tcsetattr(keyboard.fd, TCSANOW, &keyboard.saved);
    keyboard.raw_active = false;
    give_back_signals();
}

void set_key_source(const Key_Source* source) { keyboard.source = source; }

void use_keyboard_descriptor(int fd) {
    restore_terminal();
    keyboard.fd = fd;
    keyboard.pending_code = -1;
    keyboard.terminal = -1;
}

}  // namespace lumiko
