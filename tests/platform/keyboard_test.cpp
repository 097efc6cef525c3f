// The keyboard on a pipe (what CI has) and on a pseudo-terminal: key test, key read, the two
// codes of an extended key, and the terminal put back as it was.
#include "platform/keyboard.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

namespace lumiko {
namespace {

class Keyboard : public testing::Test {
  protected:
    void TearDown() override {
        set_key_source(nullptr);
        use_keyboard_descriptor(STDIN_FILENO);
        for (int fd : {read_end, write_end, master, slave})
            if (fd >= 0) close(fd);
    }
    void type(const std::string& bytes, int fd) {
        ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    int read_end = -1, write_end = -1, master = -1, slave = -1;
};

TEST_F(Keyboard, OnAPipeNoKeyIsEverWaitingAndTheWaitReadsOneByte) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    read_end = fds[0];
    write_end = fds[1];
    use_keyboard_descriptor(read_end);
    type(std::string("a\0b", 3), write_end);
    EXPECT_FALSE(key_pressed());  // even with bytes in the pipe
    EXPECT_EQ(read_key(), 'a');
    EXPECT_EQ(read_key(), 0);  // a zero byte is not turned into anything else
    EXPECT_EQ(read_key(), 'b');
    close(write_end);
    write_end = -1;
    EXPECT_EQ(read_key(), key_end_of_input);
    EXPECT_EQ(read_key(), key_end_of_input);
}

// A second source of keys, as the display window is: its keys are reported and read, and a
// read waits for it even when the terminal side has nothing (a pipe at its end here).
std::vector<int> window_keys;
bool window_key_waiting() { return !window_keys.empty(); }
int take_window_key() {
    const int key = window_keys.front();
    window_keys.erase(window_keys.begin());
    return key;
}

TEST_F(Keyboard, KeysOfASecondSourceCountAsKeys) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    read_end = fds[0];
    write_end = fds[1];
    use_keyboard_descriptor(read_end);
    const Key_Source source{window_key_waiting, take_window_key};
    set_key_source(&source);
    window_keys = {'q', 0, 72};
    EXPECT_TRUE(key_pressed());
    EXPECT_EQ(read_key(), 'q');
    EXPECT_EQ(read_key(), 0);
    EXPECT_EQ(read_key(), 72);
    EXPECT_FALSE(key_pressed());
    set_key_source(nullptr);
    close(write_end);
    write_end = -1;
    EXPECT_EQ(read_key(), key_end_of_input);  // without the source, the pipe's end again
}

// Waits until the line discipline has passed typed bytes to the slave side.
bool input_arrives(int fd) {
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, 5000) == 1;
}

TEST_F(Keyboard, OnATerminalKeysAreReadUnbufferedAndExtendedKeysGiveTwoCodes) {
    master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0)
        GTEST_SKIP() << "no pseudo-terminals here";
    slave = open(ptsname(master), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave, 0);
    termios before{};
    ASSERT_EQ(tcgetattr(slave, &before), 0);
    ASSERT_TRUE(before.c_lflag & ICANON);

    struct sigaction handlers_before[3]{};
    const int signals[3] = {SIGINT, SIGTERM, SIGHUP};
    for (int i = 0; i < 3; ++i) sigaction(signals[i], nullptr, &handlers_before[i]);

    use_keyboard_descriptor(slave);
    EXPECT_FALSE(key_pressed());
    termios during{};
    ASSERT_EQ(tcgetattr(slave, &during), 0);
    EXPECT_FALSE(during.c_lflag & (ICANON | ECHO));

    type("q", master);  // no line end: an unbuffered read must still see it
    ASSERT_TRUE(input_arrives(slave));
    EXPECT_TRUE(key_pressed());
    EXPECT_EQ(read_key(), 'q');

    type("\x1b[A", master);  // up arrow
    ASSERT_TRUE(input_arrives(slave));
    EXPECT_EQ(read_key(), 0);
    EXPECT_TRUE(key_pressed());  // the second code is waiting
    EXPECT_EQ(read_key(), 72);

    type("\x1b[5~", master);  // page up
    ASSERT_TRUE(input_arrives(slave));
    EXPECT_EQ(read_key(), 0);
    EXPECT_EQ(read_key(), 73);
    EXPECT_FALSE(key_pressed());

    restore_terminal();
    termios after{};
    ASSERT_EQ(tcgetattr(slave, &after), 0);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(after.c_cc[VMIN], before.c_cc[VMIN]);
    restore_terminal();  // a second call changes nothing
    // The handlers that put the terminal back on a signal go with the raw mode: a later part
    // of the run (or the next test) finds the ones it had.
    for (int i = 0; i < 3; ++i) {
        struct sigaction now {};
        sigaction(signals[i], nullptr, &now);
        EXPECT_EQ(now.sa_handler, handlers_before[i].sa_handler) << "signal " << signals[i];
    }
}

}  // namespace
}  // namespace lumiko
