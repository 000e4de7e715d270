/*
 * Turns signals into flags that are polled from outside the handlers, since little may be done
 * inside one. Faults are the exception: their handler restores the terminal itself, from buffers
 * filled beforehand, and then lets the signal take its course.
 */
#include "tools/play/play_signals.h"

#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>

namespace {

volatile sig_atomic_t endingSignal = 0;
volatile sig_atomic_t stopRequested = 0;
volatile sig_atomic_t continued = 0;

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr int kFaultSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

// What a fault puts back, kept where the handler reads it without allocating.
int faultTerminal = -1;
termios faultSettings{};
char faultReset[256];
size_t faultResetLength = 0;

void OnEndingSignal(int signalNumber) { endingSignal = signalNumber; }
void OnStop(int) { stopRequested = 1; }
void OnContinue(int) { continued = 1; }

void OnFault(int signalNumber) {
    if (faultTerminal >= 0) {
        ssize_t written = write(faultTerminal, faultReset, faultResetLength);
        (void)written;
        tcsetattr(faultTerminal, TCSADRAIN, &faultSettings);
    }
    // The signal is blocked while its own handler runs, so the raised one takes effect, with the
    // default action, as the handler returns.
    signal(signalNumber, SIG_DFL);
    raise(signalNumber);
}

void Catch(int signalNumber, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    sigaction(signalNumber, &action, nullptr);
}

// Reading clears the flag, so several signals between two looks count as one.
bool Take(volatile sig_atomic_t& flag) {
    if (flag == 0) return false;
    flag = 0;
    return true;
}

}  // namespace

void CatchEndingSignals() {
    for (const int signalNumber : kEndingSignals) Catch(signalNumber, OnEndingSignal);
}

int EndingSignal() { return endingSignal; }

void EndBySignal(int signalNumber) {
    signal(signalNumber, SIG_DFL);
    raise(signalNumber);
    // Reached only if the raised signal did not end the program; the status follows the shell's
    // convention, 130 for SIGINT (2).
    _exit(128 + signalNumber);
}

void CatchStopSignals() {
    Catch(SIGTSTP, OnStop);
    Catch(SIGCONT, OnContinue);
}

void ReleaseStopSignals() {
    signal(SIGTSTP, SIG_DFL);
    signal(SIGCONT, SIG_DFL);
}

bool TakeStopRequest() { return Take(stopRequested); }
bool TakeContinued() { return Take(continued); }

void StopNow() {
    // The handler would only set a flag; the default action is what stops the program. The handler
    // goes back once raise returns after the continue.
    signal(SIGTSTP, SIG_DFL);
    raise(SIGTSTP);
    Catch(SIGTSTP, OnStop);
}

void RestoreTerminalOnFaults(int terminal, const termios& settings, const std::string& reset) {
    faultSettings = settings;
    faultResetLength = std::min(reset.size(), sizeof faultReset);
    std::memcpy(faultReset, reset.data(), faultResetLength);
    // Set after the buffers and before the handlers, so that on the first call no fault finds them
    // half filled.
    faultTerminal = terminal;
    for (const int signalNumber : kFaultSignals) Catch(signalNumber, OnFault);
}
