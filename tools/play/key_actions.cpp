/*
 * Maps one curses key code to a player action without keeping any state, so what an action does is
 * left to the caller.
 */
#include "tools/play/key_actions.h"

#include <curses.h>

namespace {

constexpr int kEscape = 27;

}  // namespace

KeyAction ActionForKey(int key) {
    // Digits are consecutive character codes, so '3' gives channel 2; '0' stands after '9' on the
    // keyboard and gives channel 9.
    if (key >= '1' && key <= '9') return {PlayAction::ToggleMute, key - '1'};
    if (key == '0') return {PlayAction::ToggleMute, 9};
    switch (key) {
    case ' ': return {PlayAction::TogglePause};
    case KEY_LEFT: return {PlayAction::SeekBack};
    case KEY_RIGHT: return {PlayAction::SeekOn};
    case KEY_UP: return {PlayAction::SeekFarOn};
    case KEY_DOWN: return {PlayAction::SeekFarBack};
    case KEY_HOME: return {PlayAction::SeekToStart};
    case 'n': return {PlayAction::NextFile};
    case 'p': return {PlayAction::PreviousFile};
    case '[': return {PlayAction::PreviousSubsong};
    case ']': return {PlayAction::NextSubsong};
    case '+':
    case '=': return {PlayAction::VolumeUp};  // '+' without the shift key on most keyboards
    case '-': return {PlayAction::VolumeDown};
    case 'i': return {PlayAction::ToggleMessage};
    case KEY_RESIZE: return {PlayAction::Redraw};
    case 'q':
    case kEscape: return {PlayAction::Quit};
    // Any other code, including the ERR curses gives when no key came, yields PlayAction::None.
    default: return {};
    }
}
