#pragma once

#ifndef _WIN32  // POSIX processes and pseudo-terminals

// Runs a program of this build (the tarnel player unless another is named) as a child process for
// tests, with standard input on a pipe (or with a pseudo-terminal as its console), and collects what it
// prints.

#include <termios.h>
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <utility>
#include <vector>

// The tarnel program of this build.
std::string PlayerProgramPath();

struct PlayerRun {
    int exitCode = -1;     // -1 when ended by a signal
    int endSignal = 0;     // the signal that ended it, or 0
    std::string out;       // standard output (with a terminal: everything the terminal showed)
    std::string err;
};

class PlayerProcess {
public:
    // Standard input and output on pipes, both on a pseudo-terminal, or output on a pipe and input
    // closed.
    enum class Console { Pipe, Terminal, ClosedInput };

    // Starts the program (the player, or another of this build named by its path) with the arguments;
    // environment holds variables to set (an empty value unsets).
    PlayerProcess(const std::vector<std::string>& arguments,
                  const std::vector<std::pair<std::string, std::string>>& environment,
                  Console console = Console::Pipe, const std::string& program = PlayerProgramPath());
    ~PlayerProcess();
    PlayerProcess(const PlayerProcess&) = delete;
    PlayerProcess& operator=(const PlayerProcess&) = delete;

    void Type(const std::string& bytes);
    void EndInput();
    void Signal(int signalNumber);
    // Reads output until it holds text; false when the time runs out or the program ends first.
    bool WaitForOutput(const std::string& text, std::chrono::milliseconds limit);
    // True while the program runs.
    bool Running();
    // The terminal's settings as the program left them (Console::Terminal only).
    termios TerminalSettings() const;
    // Reads output until the terminal's settings meet the condition; false when the time runs out. The
    // program changes them at its first key test, just after its last line, so a test that has seen
    // the line waits for them with this.
    bool WaitForTerminal(const std::function<bool(const termios&)>& condition, std::chrono::milliseconds limit);
    // Sets the terminal as a shell taking it back would (Console::Terminal only).
    void SetTerminalSettings(const termios& settings);
    // Once the program has ended: the bytes typed that nobody read, which a shell would get next.
    std::string TerminalInputLeft();
    // Waits for the end (killing the program once limit has passed) and returns what it printed.
    PlayerRun Finish(std::chrono::milliseconds limit);

private:
    void ReadAvailable(int milliseconds);

    pid_t child = -1;
    int input = -1;     // our end of its standard input (the terminal's master side, for a terminal)
    int output = -1;
    int errors = -1;
    int terminal = -1;  // the terminal's slave side, kept to read its settings
    bool ended = false;
    int status = 0;
    std::string out;
    std::string err;
};

#endif
