#pragma once

#include <termios.h>

#include <string>

// The signals that end or suspend the player, taken as flags that the main loop looks at, so that
// it always ends in order: the sound stopped, the terminal given back, then the signal's own end.

// Ctrl-C, Ctrl-\, TERM and a hang-up: the main loop ends, then EndBySignal ends the program by that
// signal.
void CatchEndingSignals();
// The ending signal caught, or 0.
int EndingSignal();
// Ends the program by the signal, as if it had not been caught.
[[noreturn]] void EndBySignal(int signalNumber);

// Ctrl-Z and a continue after any stop (a job control stop, or SIGSTOP): flags for the screen, which
// gives the terminal back before it stops and takes it again after.
void CatchStopSignals();
// Gives them back their default handling, for a program without a screen.
void ReleaseStopSignals();
bool TakeStopRequest();
bool TakeContinued();
// Stops the program as Ctrl-Z would have; returns once it continues.
void StopNow();

// On a fault (a crash, an abort), before the program dies by its signal: the terminal's settings put
// back as `settings` and `reset` written to it, with nothing but calls a signal handler may make.
void RestoreTerminalOnFaults(int terminal, const termios& settings, const std::string& reset);
