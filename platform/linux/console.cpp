// Keys from standard input. A terminal is put in a mode without echo or line editing on first use and
// given its settings back at exit and on the signals that end the program. Ctrl-C keeps raising
// SIGINT, which is taken as a key so that playback stops the same clean way.

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>

#include "platform/console.h"

namespace {

constexpr int kInputFd = 0;
constexpr int kCtrlC = 3;
constexpr int kNoKey = -1;
constexpr int kEndingSignals[] = {SIGTERM, SIGHUP, SIGQUIT, SIGABRT};

volatile std::sig_atomic_t interrupted = 0;
volatile std::sig_atomic_t terminalChanged = 0;
termios savedTerminal{};

bool prepared = false;
bool inputEnded = false;
int pendingKey = kNoKey;

void RestoreTerminal() {
    if (terminalChanged) {
        tcsetattr(kInputFd, TCSANOW, &savedTerminal);
        terminalChanged = 0;
    }
}

void OnInterrupt(int) { interrupted = 1; }

// Gives the terminal back, then lets the signal do what it would have done.
void OnEndingSignal(int signalNumber) {
    RestoreTerminal();
    std::signal(signalNumber, SIG_DFL);
    std::raise(signalNumber);
}

void Handle(int signalNumber, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    sigaction(signalNumber, &action, nullptr);
}

void Prepare() {
    if (prepared) return;
    prepared = true;
    Handle(SIGINT, OnInterrupt);
    if (!isatty(kInputFd) || tcgetattr(kInputFd, &savedTerminal) != 0) return;
    for (int signalNumber : kEndingSignals) Handle(signalNumber, OnEndingSignal);
    std::atexit(RestoreTerminal);
    termios raw = savedTerminal;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    terminalChanged = 1;
    if (tcsetattr(kInputFd, TCSANOW, &raw) != 0) terminalChanged = 0;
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
    if (interrupted) {
        interrupted = 0;
        return kCtrlC;
    }
    while (!inputEnded) {
        unsigned char byte = 0;
        const ssize_t got = read(kInputFd, &byte, 1);
        if (got == 1) return byte;
        if (got == 0) inputEnded = true;
        if (got < 0 && errno != EINTR) return kNoKey;
        if (interrupted) {
            interrupted = 0;
            return kCtrlC;
        }
    }
    return kNoKey;
}
