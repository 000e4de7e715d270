#pragma once

#include <termios.h>

#include <string>
#include <vector>

struct screen;

// The terminal of standard input and output, driven by curses: the block drawn from the top, in
// place, in the terminal's alternate screen, its UTF-8 shown in the terminal's character set, and keys
// read without echo (the keypad's decoded).
// Whatever way the program ends, the terminal gets back the settings and screen it had.
class TerminalScreen {
public:
    TerminalScreen() = default;
    ~TerminalScreen() { Close(); }
    TerminalScreen(const TerminalScreen&) = delete;
    TerminalScreen& operator=(const TerminalScreen&) = delete;

    // False, with nothing changed, when standard input or output is not a terminal or curses does not
    // know the terminal.
    bool Open();
    void Close();

    // The next key within `milliseconds` (curses' code; KEY_RESIZE after a change of size), or -1.
    int ReadKey(int milliseconds);
    void Show(const std::vector<std::string>& block);
    int Columns() const;
    int Rows() const;

    // Ctrl-Z: gives the terminal back, stops the program, and takes the terminal again once the
    // program continues.
    void Suspend();
    // After the program continued from a stop it did not ask for: the terminal's settings again and the
    // whole block redrawn.
    void TakeBack();

private:
    struct screen* terminal = nullptr;
    termios shellSettings{};
};
