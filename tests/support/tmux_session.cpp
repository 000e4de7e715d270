/*
 * Drives a private tmux server by running the tmux program once per command and reading back what
 * it printed. Each call names the same socket through Tmux(), so the commands reach this session's
 * server and no other. The constructor must come first, since it starts the server that the later
 * calls talk to. Screen() takes a snapshot of the window, and WaitFor() repeats that snapshot
 * until the caller's condition holds or time runs out.
 */
#include "support/tmux_session.h"

#ifndef _WIN32

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <thread>

namespace {

constexpr std::chrono::milliseconds kLookInterval{100};

// Runs the program with the arguments and gives what it printed on standard output, as lines; false
// in *ran when it could not run or did not exit with 0.
std::vector<std::string> Run(const std::vector<std::string>& arguments, bool* ran) {
    int pipeEnds[2];
    *ran = false;
    if (pipe(pipeEnds) != 0) return {};
    const pid_t child = fork();
    if (child == 0) {
        dup2(pipeEnds[1], STDOUT_FILENO);
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        std::vector<char*> argv;
        for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        // Reached only when execvp fails. _exit skips the exit handlers and stdio buffers copied
        // from the test process, and the nonzero status leaves *ran false.
        _exit(127);
    }
    // While the parent holds a write end, read() never reports the end of the output. Reading also
    // comes before waitpid, or a child that fills the pipe would block and never exit.
    close(pipeEnds[1]);
    std::string out;
    char buffer[4096];
    for (ssize_t got; (got = read(pipeEnds[0], buffer, sizeof buffer)) > 0;) out.append(buffer, size_t(got));
    close(pipeEnds[0]);
    int status = 0;
    if (child > 0 && waitpid(child, &status, 0) == child) *ran = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    std::vector<std::string> lines;
    for (size_t begin = 0; begin < out.size();) {
        const size_t end = std::min(out.find('\n', begin), out.size());
        std::string line = out.substr(begin, end - begin);
        // On a blank line the search gives npos, and npos + 1 is 0, so the whole line is erased:
        // "a  \n\nb\n" gives "a", "" and "b".
        line.erase(line.find_last_not_of(' ') + 1);
        lines.push_back(line);
        begin = end + 1;
    }
    return lines;
}

}  // namespace

bool TmuxInstalled() {
    bool ran = false;
    Run({"tmux", "-V"}, &ran);
    return ran;
}

TmuxSession::TmuxSession(int columns, int rows, const std::string& folder) : socket(folder + "/tmux-socket") {
    bool ran = false;
    Run({"tmux", "-S", socket, "-f", "/dev/null", "new-session", "-d", "-x", std::to_string(columns), "-y",
         std::to_string(rows), "-c", folder, "env", "PS1=$ ", "bash", "--norc", "--noprofile", "-i"},
        &ran);
    started = ran;
}

TmuxSession::~TmuxSession() {
    bool ran = false;
    if (started) Run({"tmux", "-S", socket, "kill-server"}, &ran);
}

std::vector<std::string> TmuxSession::Tmux(const std::vector<std::string>& arguments) {
    std::vector<std::string> command = {"tmux", "-S", socket};
    command.insert(command.end(), arguments.begin(), arguments.end());
    bool ran = false;
    return Run(command, &ran);
}

// With -l the word "Enter" is typed as five letters; without it, in Press, tmux reads it as the
// key.
void TmuxSession::Type(const std::string& text) { Tmux({"send-keys", "-l", text}); }
void TmuxSession::Press(const std::string& key) { Tmux({"send-keys", key}); }

void TmuxSession::Resize(int columns, int rows) {
    Tmux({"resize-window", "-x", std::to_string(columns), "-y", std::to_string(rows)});
}

std::vector<std::string> TmuxSession::Screen() { return Tmux({"capture-pane", "-p"}); }

bool TmuxSession::WaitFor(const std::function<bool(const std::vector<std::string>&)>& condition,
                          std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
        if (condition(Screen())) return true;
        // The time is checked after a look has failed, so even a limit of zero looks once.
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(kLookInterval);
    }
}

std::string TmuxSession::ScreenText() {
    std::string text;
    for (const std::string& line : Screen()) text += line + "\n";
    return text;
}

#endif
