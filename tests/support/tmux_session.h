#pragma once

#ifndef _WIN32  // tmux runs on POSIX systems only

// A real terminal for tests: a private tmux server (its socket in the test's folder, no configuration
// read) with one window of a given size that runs an interactive bash, into which the test types, and
// whose screen it reads as text.

#include <chrono>
#include <functional>
#include <string>
#include <vector>

class TmuxSession {
public:
    // The shell starts in `folder`, with the prompt "$ "; the server's socket lies there too.
    TmuxSession(int columns, int rows, const std::string& folder);
    // Ends the server and everything in it.
    ~TmuxSession();
    TmuxSession(const TmuxSession&) = delete;
    TmuxSession& operator=(const TmuxSession&) = delete;

    // False when tmux is not installed or the server did not start.
    bool Started() const { return started; }
    // Types the text as it is.
    void Type(const std::string& text);
    // Presses keys by tmux's names for them: "Enter", "Right", "C-c", "Escape", ...
    void Press(const std::string& key);
    void Resize(int columns, int rows);
    // The window's lines as text, without trailing blanks.
    std::vector<std::string> Screen();
    // Reads the screen until it meets the condition; false when `limit` passes first. A test waits for
    // what the screen shows with this, under a bound generous enough for a loaded machine.
    bool WaitFor(const std::function<bool(const std::vector<std::string>&)>& condition,
                 std::chrono::milliseconds limit);
    // The screen as one text, for a failure's message.
    std::string ScreenText();

private:
    std::vector<std::string> Tmux(const std::vector<std::string>& arguments);

    std::string socket;
    bool started = false;
};

// True when tmux is installed.
bool TmuxInstalled();

#endif
