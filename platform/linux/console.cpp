// Keys from standard input. A terminal is put in key mode (no echo, no line editing, no flow control,
// so that Ctrl-S and Ctrl-Q are keys too) on first use and given its settings back at exit and on the
// signals that end the program; a suspend (Ctrl-Z) gives them back too, and the key mode returns when
// the program continues. Ctrl-C keeps raising SIGINT, which is taken as a key so that playback stops
// the same clean way.

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>

#include "platform/console.h"

namespace {

constexpr int kInputFd = 0;
constexpr int kCtrlC = 3;
constexpr int kNoKey = -1;
constexpr int kEndingSignals[] = {SIGTERM, SIGHUP, SIGQUIT, SIGABRT};

// Shared with the signal handlers, which may run on any thread of the program: atomics, lock-free
// and so safe in a handler. The two settings are written before keyModeWanted is set.
std::atomic<int> interrupted{0};
std::atomic<int> terminalChanged{0};
std::atomic<int> keyModeWanted{0};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handlers need lock-free flags");
termios savedTerminal{};
termios keyMode{};

bool prepared = false;
bool inputEnded = false;
bool inputIsTerminal = false;
int pendingKey = kNoKey;

// Safe in a signal handler, as everything the handlers below call.
void RestoreTerminal() {
    if (terminalChanged) {
        // Keys typed but not taken are thrown away: the rest of an arrow key's sequence would
        // otherwise reach the shell.
        tcsetattr(kInputFd, TCSAFLUSH, &savedTerminal);
        terminalChanged = 0;
    }
}

// Only from the foreground: a process continued in the background would be stopped again by the
// change. It comes back to the foreground with another SIGCONT.
void EnterKeyMode() {
    if (!keyModeWanted || tcgetpgrp(kInputFd) != getpgrp()) return;
    // Marked first, so that a signal ending the program during the change still gives it back.
    terminalChanged = 1;
    if (tcsetattr(kInputFd, TCSANOW, &keyMode) != 0) terminalChanged = 0;
}

void Handle(int signalNumber, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    // Ctrl-C must cut a waiting key read short; the others let the calls they land in go on.
    action.sa_flags = signalNumber == SIGINT ? 0 : SA_RESTART;
    sigaction(signalNumber, &action, nullptr);
}

void OnInterrupt(int) { interrupted = 1; }

// Gives the terminal back, then lets the signal do what it would have done.
void OnEndingSignal(int signalNumber) {
    RestoreTerminal();
    std::signal(signalNumber, SIG_DFL);
    std::raise(signalNumber);
}

void OnContinue(int) {
    const int savedErrno = errno;
    EnterKeyMode();
    errno = savedErrno;
}

// Gives the terminal back and stops as the signal would have; the continue puts key mode back.
void OnSuspend(int signalNumber) {
    const int savedErrno = errno;
    RestoreTerminal();
    std::signal(signalNumber, SIG_DFL);
    sigset_t suspend;
    sigemptyset(&suspend);
    sigaddset(&suspend, signalNumber);
    sigprocmask(SIG_UNBLOCK, &suspend, nullptr);
    std::raise(signalNumber);
    Handle(signalNumber, OnSuspend);
    EnterKeyMode();
    errno = savedErrno;
}

void Prepare() {
    if (prepared) return;
    prepared = true;
    Handle(SIGINT, OnInterrupt);
    if (!isatty(kInputFd) || tcgetattr(kInputFd, &savedTerminal) != 0) return;
    inputIsTerminal = true;
    for (int signalNumber : kEndingSignals) Handle(signalNumber, OnEndingSignal);
    std::atexit(RestoreTerminal);
    keyMode = savedTerminal;
    keyMode.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    keyMode.c_iflag &= ~static_cast<tcflag_t>(IXON);
    keyMode.c_cc[VMIN] = 1;
    keyMode.c_cc[VTIME] = 0;
    keyModeWanted = 1;
    Handle(SIGTSTP, OnSuspend);
    Handle(SIGCONT, OnContinue);
    EnterKeyMode();
}

bool InputWaiting() {
    pollfd input{kInputFd, POLLIN, 0};
    return poll(&input, 1, 0) > 0 && (input.revents & POLLIN);
}

// One key from a terminal can be several bytes (an arrow or function key's sequence): what is
// already waiting belongs to it and is taken with it. From a pipe each byte stays a key of its own.
void TakeRestOfKey() {
    if (!inputIsTerminal) return;
    unsigned char rest[64];
    while (InputWaiting() && read(kInputFd, rest, sizeof rest) > 0) {
    }
}

}  // namespace

int KeyWaiting() {
    Prepare();
    if (interrupted || pendingKey != kNoKey) return 1;
    if (inputEnded) return 0;
    pollfd input{kInputFd, POLLIN, 0};
    if (poll(&input, 1, 0) <= 0) return 0;
    unsigned char byte = 0;
    const ssize_t got = read(kInputFd, &byte, 1);
    if (got == 1) {
        pendingKey = byte;
        TakeRestOfKey();
        return 1;
    }
    if (got == 0) inputEnded = true;
    return interrupted ? 1 : 0;
}

int ReadKey() {
    Prepare();
    if (pendingKey != kNoKey) {
        const int key = pendingKey;
        pendingKey = kNoKey;
        return key;
    }
    if (interrupted.exchange(0)) return kCtrlC;
    while (!inputEnded) {
        unsigned char byte = 0;
        const ssize_t got = read(kInputFd, &byte, 1);
        if (got == 1) {
            TakeRestOfKey();
            return byte;
        }
        if (got == 0) inputEnded = true;
        if (got < 0 && errno != EINTR) return kNoKey;
        if (interrupted.exchange(0)) return kCtrlC;
    }
    return kNoKey;
}
