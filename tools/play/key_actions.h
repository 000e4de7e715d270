#pragma once

// What a key asks of the player.
enum class PlayAction {
    None,
    TogglePause,
    SeekBack,        // 5 s
    SeekOn,          // 5 s
    SeekFarBack,     // 30 s
    SeekFarOn,       // 30 s
    SeekToStart,
    NextFile,
    PreviousFile,
    PreviousSubsong,
    NextSubsong,
    ToggleMute,      // the channel goes with it
    VolumeUp,
    VolumeDown,
    ToggleMessage,
    Redraw,          // the terminal changed size
    Quit,
};

struct KeyAction {
    PlayAction action = PlayAction::None;
    int channel = 0;  // ToggleMute: 0 for key 1, ..., 9 for key 0
};

// A key as curses reads it (with the keypad's keys decoded).
KeyAction ActionForKey(int key);
