#include "tools/play/terminal_screen.h"

#include <curses.h>
#include <term.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cstdio>

#include "tools/play/play_signals.h"

namespace {

// Short, so that Esc quits at once rather than waiting for the rest of a key's sequence.
constexpr int kEscapeDelayMilliseconds = 25;

// What puts the terminal's screen back as curses found it: the normal screen, the cursor, plain text.
std::string ResetSequence() {
    std::string reset;
    for (const char* name : {"rmcup", "cnorm", "sgr0", "rmkx"}) {
        const char* capability = tigetstr(const_cast<char*>(name));
        if (capability != nullptr && capability != reinterpret_cast<const char*>(-1)) reset += capability;
    }
    return reset;
}

}  // namespace

bool TerminalScreen::Open() {
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO) || tcgetattr(STDOUT_FILENO, &shellSettings) != 0) return false;
    // The terminal's own character set, so that the songs' texts (UTF-8) show as what they are.
    std::setlocale(LC_CTYPE, "");
    terminal = newterm(nullptr, stdout, stdin);
    if (terminal == nullptr) return false;
    set_term(terminal);
    RestoreTerminalOnFaults(STDOUT_FILENO, shellSettings, ResetSequence());
    cbreak();
    noecho();
    nonl();
    intrflush(stdscr, FALSE);
    keypad(stdscr, TRUE);
    curs_set(0);
    set_escdelay(kEscapeDelayMilliseconds);
    return true;
}

void TerminalScreen::Close() {
    if (terminal == nullptr) return;
    endwin();
    delscreen(terminal);
    terminal = nullptr;
    // Keys typed while it played and not read are not the shell's.
    tcsetattr(STDOUT_FILENO, TCSAFLUSH, &shellSettings);
}

int TerminalScreen::ReadKey(int milliseconds) {
    timeout(milliseconds);
    const int key = getch();
    return key == ERR ? -1 : key;
}

void TerminalScreen::Show(const std::vector<std::string>& block) {
    erase();
    for (int row = 0; row < std::min(int(block.size()), LINES); ++row)
        mvaddstr(row, 0, block[size_t(row)].c_str());  // each line fits the width already
    refresh();
}

int TerminalScreen::Columns() const { return COLS; }
int TerminalScreen::Rows() const { return LINES; }

void TerminalScreen::Suspend() {
    endwin();
    StopNow();
    TakeBack();
}

void TerminalScreen::TakeBack() {
    reset_prog_mode();
    clearok(curscr, TRUE);
    refresh();
}
