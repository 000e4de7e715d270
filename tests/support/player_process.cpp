/*
 * Starts a program with fork and execv, its console wired to pipes or a pseudo-terminal, and
 * gathers what it writes in out and err. The waiting methods alternate between checking their
 * condition and calling ReadAvailable, which sleeps until output comes or a short time passes.
 * Running collects the child's exit status and sets ended, which keeps later calls from signalling
 * a process id that the system may have given to another process.
 */
#ifndef _WIN32

#include "support/player_process.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <thread>

namespace {

constexpr int kPollMilliseconds = 20;

void Append(int fd, std::string& to) {
    char buffer[4096];
    for (;;) {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        // Stops at end of file and on errors, including the one for an empty non-blocking
        // descriptor. A read must not wait for data or this loop would hang: ReadAvailable relies
        // on O_NONBLOCK, TerminalInputLeft on VMIN and VTIME of 0.
        if (got <= 0) return;
        to.append(buffer, static_cast<size_t>(got));
    }
}

}  // namespace

std::string PlayerProgramPath() { return std::string(TARNEL_BINARY_DIR) + "/tarnel"; }

PlayerProcess::PlayerProcess(const std::vector<std::string>& arguments,
                             const std::vector<std::pair<std::string, std::string>>& environment,
                             Console console, const std::string& program) {
    int inPipe[2] = {-1, -1};
    int outPipe[2] = {-1, -1};
    int errPipe[2] = {-1, -1};
    int master = -1;
    if (console == Console::Terminal) {
        // When set-up fails child is still -1, so Running is false at once and Finish reports
        // exitCode -1.
        if (openpty(&master, &terminal, nullptr, nullptr, nullptr) != 0) return;
    } else if ((console == Console::Pipe && pipe(inPipe) != 0) || pipe(outPipe) != 0) {
        return;
    }
    if (pipe(errPipe) != 0) return;

    std::vector<std::string> argvStrings = {program};
    argvStrings.insert(argvStrings.end(), arguments.begin(), arguments.end());
    // The pointers refer into argvStrings, which must be complete by now: growing it later could
    // move the strings.
    std::vector<char*> argv;
    for (std::string& argument : argvStrings) argv.push_back(argument.data());
    argv.push_back(nullptr);

    child = fork();
    if (child == 0) {
        if (console == Console::Terminal) {
            // Only a session leader without a controlling terminal can take one, so setsid has to
            // come before TIOCSCTTY.
            setsid();
            ioctl(terminal, TIOCSCTTY, 0);
            dup2(terminal, 0);
            dup2(terminal, 1);
        } else {
            if (console == Console::Pipe) {
                dup2(inPipe[0], 0);
            } else {
                close(0);
            }
            dup2(outPipe[1], 1);
        }
        dup2(errPipe[1], 2);
        // This also closes the child's copy of the write end of its own input pipe. If that stayed
        // open, EndInput would not give the program an end of file.
        for (int fd = 3; fd < 256; ++fd) close(fd);
        for (const auto& [name, value] : environment) {
            if (value.empty()) {
                unsetenv(name.c_str());
            } else {
                setenv(name.c_str(), value.c_str(), 1);
            }
        }
        execv(argv[0], argv.data());
        // Reached only when execv fails. _exit skips the exit handlers and the buffered output
        // copied from the test process, and 127 is the shell's code for a command not found.
        _exit(127);
    }
    if (console == Console::Terminal) {
        // The master side carries both directions, so input equals output here. The destructor
        // then closes it once, and EndInput leaves it open because closing it would cut off the
        // output too.
        input = master;
        output = master;
    } else {
        if (console == Console::Pipe) {
            close(inPipe[0]);
            input = inPipe[1];
        }
        close(outPipe[1]);
        output = outPipe[0];
    }
    close(errPipe[1]);
    errors = errPipe[0];
    fcntl(output, F_SETFL, fcntl(output, F_GETFL) | O_NONBLOCK);
    fcntl(errors, F_SETFL, fcntl(errors, F_GETFL) | O_NONBLOCK);
}

PlayerProcess::~PlayerProcess() {
    if (child > 0 && !ended) {
        // Waiting after the kill keeps a dead child from staying in the process table.
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
    }
    if (input >= 0) close(input);
    if (output >= 0 && output != input) close(output);
    if (errors >= 0) close(errors);
    if (terminal >= 0) close(terminal);
}

void PlayerProcess::Type(const std::string& bytes) {
    if (input >= 0) (void)!write(input, bytes.data(), bytes.size());
}

void PlayerProcess::EndInput() {
    if (input >= 0 && input != output) {
        close(input);
        input = -1;
    }
}

void PlayerProcess::Signal(int signalNumber) {
    if (child > 0 && !ended) kill(child, signalNumber);
}

void PlayerProcess::ReadAvailable(int milliseconds) {
    pollfd fds[2] = {{output, POLLIN, 0}, {errors, POLLIN, 0}};
    if (poll(fds, 2, milliseconds) <= 0) return;
    // Either stream can wake the poll, and both are drained, since reading the quiet one returns
    // at once.
    Append(output, out);
    Append(errors, err);
}

bool PlayerProcess::Running() {
    if (child <= 0 || ended) return false;
    if (waitpid(child, &status, WNOHANG) == child) ended = true;
    return !ended;
}

bool PlayerProcess::WaitForOutput(const std::string& text, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (out.find(text) == std::string::npos) {
        if (std::chrono::steady_clock::now() > deadline || !Running()) {
            // The text may have come between the last read and the end of the program, so one more
            // read without waiting decides.
            ReadAvailable(0);
            return out.find(text) != std::string::npos;
        }
        ReadAvailable(kPollMilliseconds);
    }
    return true;
}

termios PlayerProcess::TerminalSettings() const {
    termios settings{};
    if (terminal >= 0) tcgetattr(terminal, &settings);
    return settings;
}

bool PlayerProcess::WaitForTerminal(const std::function<bool(const termios&)>& condition,
                                    std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition(TerminalSettings())) {
        if (std::chrono::steady_clock::now() > deadline || !Running()) return condition(TerminalSettings());
        // Besides pausing, this keeps the program from blocking on a terminal whose output nobody
        // takes.
        ReadAvailable(kPollMilliseconds);
    }
    return true;
}

void PlayerProcess::SetTerminalSettings(const termios& settings) {
    if (terminal >= 0) tcsetattr(terminal, TCSANOW, &settings);
}

std::string PlayerProcess::TerminalInputLeft() {
    std::string left;
    if (terminal < 0) return left;
    // Without line editing, a line not yet ended can be read too; without waiting, nothing is.
    termios raw = TerminalSettings();
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    SetTerminalSettings(raw);
    // The slave side yields what Type wrote to the master and the program left unread. The changed
    // settings stay in force, so TerminalSettings must be called before this to see the program's
    // own.
    Append(terminal, left);
    return left;
}

PlayerRun PlayerProcess::Finish(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (Running()) {
        if (std::chrono::steady_clock::now() > deadline) {
            // A program stopped here is reported with endSignal SIGKILL and exitCode -1, which
            // tells a timeout from an ordinary failure.
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            ended = true;
            break;
        }
        ReadAvailable(kPollMilliseconds);
    }
    // Picks up what was written between the last poll and the end.
    ReadAvailable(0);
    PlayerRun run;
    run.out = out;
    run.err = err;
    if (child > 0 && WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
    if (child > 0 && WIFSIGNALED(status)) run.endSignal = WTERMSIG(status);
    return run;
}

#endif
