// The page's keys and gamepads (host/web/web_keys.cpp) against the window's: the same physical
// key or button gives the same set-1 code and the same keystroke in both front ends.
#include <gtest/gtest.h>

#include <SDL_keyboard.h>

#include <cmath>
#include <set>
#include <utility>

#include "gamepad.h"
#include "keymap.h"
#include "web_keys.h"

namespace {

// KeyboardEvent.code and SDL's scancode of one physical key (both name the USB HID usage).
const std::pair<const char*, SDL_Scancode> same_key[] = {
    {"Escape", SDL_SCANCODE_ESCAPE},
    {"Digit1", SDL_SCANCODE_1},
    {"Digit2", SDL_SCANCODE_2},
    {"Digit3", SDL_SCANCODE_3},
    {"Digit4", SDL_SCANCODE_4},
    {"Digit5", SDL_SCANCODE_5},
    {"Digit6", SDL_SCANCODE_6},
    {"Digit7", SDL_SCANCODE_7},
    {"Digit8", SDL_SCANCODE_8},
    {"Digit9", SDL_SCANCODE_9},
    {"Digit0", SDL_SCANCODE_0},
    {"Minus", SDL_SCANCODE_MINUS},
    {"Equal", SDL_SCANCODE_EQUALS},
    {"Backspace", SDL_SCANCODE_BACKSPACE},
    {"Tab", SDL_SCANCODE_TAB},
    {"KeyQ", SDL_SCANCODE_Q},
    {"KeyW", SDL_SCANCODE_W},
    {"KeyE", SDL_SCANCODE_E},
    {"KeyR", SDL_SCANCODE_R},
    {"KeyT", SDL_SCANCODE_T},
    {"KeyY", SDL_SCANCODE_Y},
    {"KeyU", SDL_SCANCODE_U},
    {"KeyI", SDL_SCANCODE_I},
    {"KeyO", SDL_SCANCODE_O},
    {"KeyP", SDL_SCANCODE_P},
    {"BracketLeft", SDL_SCANCODE_LEFTBRACKET},
    {"BracketRight", SDL_SCANCODE_RIGHTBRACKET},
    {"Enter", SDL_SCANCODE_RETURN},
    {"ControlLeft", SDL_SCANCODE_LCTRL},
    {"KeyA", SDL_SCANCODE_A},
    {"KeyS", SDL_SCANCODE_S},
    {"KeyD", SDL_SCANCODE_D},
    {"KeyF", SDL_SCANCODE_F},
    {"KeyG", SDL_SCANCODE_G},
    {"KeyH", SDL_SCANCODE_H},
    {"KeyJ", SDL_SCANCODE_J},
    {"KeyK", SDL_SCANCODE_K},
    {"KeyL", SDL_SCANCODE_L},
    {"Semicolon", SDL_SCANCODE_SEMICOLON},
    {"Quote", SDL_SCANCODE_APOSTROPHE},
    {"Backquote", SDL_SCANCODE_GRAVE},
    {"ShiftLeft", SDL_SCANCODE_LSHIFT},
    {"Backslash", SDL_SCANCODE_BACKSLASH},
    {"KeyZ", SDL_SCANCODE_Z},
    {"KeyX", SDL_SCANCODE_X},
    {"KeyC", SDL_SCANCODE_C},
    {"KeyV", SDL_SCANCODE_V},
    {"KeyB", SDL_SCANCODE_B},
    {"KeyN", SDL_SCANCODE_N},
    {"KeyM", SDL_SCANCODE_M},
    {"Comma", SDL_SCANCODE_COMMA},
    {"Period", SDL_SCANCODE_PERIOD},
    {"Slash", SDL_SCANCODE_SLASH},
    {"ShiftRight", SDL_SCANCODE_RSHIFT},
    {"NumpadMultiply", SDL_SCANCODE_KP_MULTIPLY},
    {"AltLeft", SDL_SCANCODE_LALT},
    {"Space", SDL_SCANCODE_SPACE},
    {"CapsLock", SDL_SCANCODE_CAPSLOCK},
    {"F1", SDL_SCANCODE_F1},
    {"F2", SDL_SCANCODE_F2},
    {"F3", SDL_SCANCODE_F3},
    {"F4", SDL_SCANCODE_F4},
    {"F6", SDL_SCANCODE_F6},
    {"F7", SDL_SCANCODE_F7},
    {"F8", SDL_SCANCODE_F8},
    {"F9", SDL_SCANCODE_F9},
    {"F10", SDL_SCANCODE_F10},
    {"NumLock", SDL_SCANCODE_NUMLOCKCLEAR},
    {"ScrollLock", SDL_SCANCODE_SCROLLLOCK},
    {"Numpad7", SDL_SCANCODE_KP_7},
    {"Home", SDL_SCANCODE_HOME},
    {"Numpad8", SDL_SCANCODE_KP_8},
    {"ArrowUp", SDL_SCANCODE_UP},
    {"Numpad9", SDL_SCANCODE_KP_9},
    {"PageUp", SDL_SCANCODE_PAGEUP},
    {"NumpadSubtract", SDL_SCANCODE_KP_MINUS},
    {"Numpad4", SDL_SCANCODE_KP_4},
    {"ArrowLeft", SDL_SCANCODE_LEFT},
    {"Numpad5", SDL_SCANCODE_KP_5},
    {"Numpad6", SDL_SCANCODE_KP_6},
    {"ArrowRight", SDL_SCANCODE_RIGHT},
    {"NumpadAdd", SDL_SCANCODE_KP_PLUS},
    {"Numpad1", SDL_SCANCODE_KP_1},
    {"End", SDL_SCANCODE_END},
    {"Numpad2", SDL_SCANCODE_KP_2},
    {"ArrowDown", SDL_SCANCODE_DOWN},
    {"Numpad3", SDL_SCANCODE_KP_3},
    {"PageDown", SDL_SCANCODE_PAGEDOWN},
    {"Numpad0", SDL_SCANCODE_KP_0},
    {"Insert", SDL_SCANCODE_INSERT},
    {"NumpadDecimal", SDL_SCANCODE_KP_PERIOD},
    {"Delete", SDL_SCANCODE_DELETE},
    {"NumpadEnter", SDL_SCANCODE_KP_ENTER},
    {"ControlRight", SDL_SCANCODE_RCTRL},
    {"AltRight", SDL_SCANCODE_RALT},
    {"NumpadDivide", SDL_SCANCODE_KP_DIVIDE},
    {"ContextMenu", SDL_SCANCODE_APPLICATION},
    {"IntlBackslash", SDL_SCANCODE_NONUSBACKSLASH},
};

// Every key the window knows, the page knows with the same code; F5, F11 and F12 are the
// browser's own in the page (reload, fullscreen, its tools).
TEST(WebKeysTest, EveryKeyGivesTheWindowsCode)
{
    // These keys have a code in the window but are deliberately left out of same_key, so the
    // reverse check below has to skip them.
    const std::set<SDL_Scancode> browsers = {SDL_SCANCODE_F5, SDL_SCANCODE_F11, SDL_SCANCODE_F12};
    // Collects the window keys that the table covers, for the check in the other direction.
    std::set<SDL_Scancode> seen;
    // From the page to the window: both lookups must agree for each pair. Agreeing on 0 passes
    // too, as for ContextMenu, which has no code in the window.
    for (const auto& [code, key] : same_key) {
        seen.insert(key);
        EXPECT_EQ(host::web_set1_code(code), host::set1_code(key)) << code;
    }
    // From the window to the page: the first loop cannot notice a key that the table lacks. Here
    // each SDL scancode with a code must have been seen or be one of the browser's, so a key newly
    // given a code in the window fails until same_key has it.
    for (int key = 0; key < SDL_NUM_SCANCODES; ++key) {
        const auto scancode = static_cast<SDL_Scancode>(key);
        if (host::set1_code(scancode) == 0 || browsers.count(scancode)) continue;
        EXPECT_TRUE(seen.count(scancode)) << SDL_GetScancodeName(scancode) << " is not in the page";
    }
    // Keeps the exceptions honest: a key listed as the browser's must still have a code in the
    // window, or its entry would excuse nothing.
    for (const SDL_Scancode key : browsers) EXPECT_NE(host::set1_code(key), 0);
    // The page answers 0 both for a key left to the browser and for a name it does not know.
    EXPECT_EQ(host::web_set1_code("F5"), 0);
    EXPECT_EQ(host::web_set1_code("Unidentified"), 0);
}

// The keystroke the BIOS queues: the browser gives the typed text in KeyboardEvent.key (its
// layout applied, Num Lock too), the window in its text event; both queue one character.
TEST(WebKeysTest, EachKeyQueuesWhatTheWindowQueues)
{
    struct Case {
        const char* code;
        // Either the typed text, such as "a", or the name of a key that types nothing, such as
        // "ArrowUp".
        const char* key;
        // Where the key sits, as the browser numbers it: 0 for the main block, 1 for the left one
        // of a pair, 3 for the keypad.
        unsigned long location;
        bool alt;
        bool queued;
        int chr;
    };
    // The character comes from the text, not from the physical key: KeyQ with "@" queues '@', and
    // Numpad8 queues '8' or no character depending on whether the browser sent "8" or "ArrowUp".
    // Alt removes the character from A but still queues the key. Shift and Caps Lock queue
    // nothing. The last row needs a conversion, as é must arrive as the single byte 0x82, its
    // place in code page 437.
    const Case cases[] = {
        {"Escape", "Escape", 0, false, true, 27},
        {"Enter", "Enter", 0, false, true, 13},
        {"NumpadEnter", "Enter", 3, false, true, 13},
        {"Backspace", "Backspace", 0, false, true, 8},
        {"Tab", "Tab", 0, false, true, 9},
        {"KeyA", "a", 0, false, true, 'a'},
        {"KeyA", "A", 0, false, true, 'A'},
        {"KeyQ", "@", 0, false, true, '@'},
        {"Space", " ", 0, false, true, ' '},
        {"Numpad8", "8", 3, false, true, '8'},
        {"Numpad8", "ArrowUp", 3, false, true, 0},
        {"NumpadSubtract", "-", 3, false, true, '-'},
        {"ArrowUp", "ArrowUp", 0, false, true, 0},
        {"F1", "F1", 0, false, true, 0},
        {"KeyA", "a", 0, true, true, 0},
        {"ShiftLeft", "Shift", 1, false, false, 0},
        {"CapsLock", "CapsLock", 0, false, false, 0},
        {"KeyE", "é", 0, false, true, 0x82},
    };
    for (const Case& c : cases) {
        // The keystroke is made in two steps, as in the page: the key's name becomes a set-1 code,
        // and only that code goes on with the text. Enter and NumpadEnter both arrive as 28, so
        // the location is what still tells them apart.
        const host::WebKeystroke got =
            host::web_bios_keystroke(host::web_set1_code(c.code), c.key, c.location, c.alt);
        // The message gives the text as well as the key, because KeyA and Numpad8 stand in more
        // than one row. The character is checked for unqueued keys too and must then be 0.
        EXPECT_EQ(got.queued, c.queued) << c.code << " " << c.key;
        EXPECT_EQ(got.chr, c.chr) << c.code << " " << c.key;
    }
}

// The standard gamepad mapping's buttons, by their place in Gamepad.buttons.
TEST(WebKeysTest, PadButtonsPressTheWindowsKeys)
{
    // The two numberings differ, so an index cannot simply be cast to SDL's button: Back is 8 in
    // the browser's order but 4 in SDL's. The gap at 6 and 7 is the triggers, checked separately
    // below.
    const std::pair<int, SDL_GameControllerButton> same_button[] = {
        {0, SDL_CONTROLLER_BUTTON_A},
        {1, SDL_CONTROLLER_BUTTON_B},
        {2, SDL_CONTROLLER_BUTTON_X},
        {3, SDL_CONTROLLER_BUTTON_Y},
        {4, SDL_CONTROLLER_BUTTON_LEFTSHOULDER},
        {5, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER},
        {8, SDL_CONTROLLER_BUTTON_BACK},
        {9, SDL_CONTROLLER_BUTTON_START},
        {10, SDL_CONTROLLER_BUTTON_LEFTSTICK},
        {11, SDL_CONTROLLER_BUTTON_RIGHTSTICK},
        {12, SDL_CONTROLLER_BUTTON_DPAD_UP},
        {13, SDL_CONTROLLER_BUTTON_DPAD_DOWN},
        {14, SDL_CONTROLLER_BUTTON_DPAD_LEFT},
        {15, SDL_CONTROLLER_BUTTON_DPAD_RIGHT},
        {16, SDL_CONTROLLER_BUTTON_GUIDE},
    };
    // Both pointer states are needed because Start changes its key with them, 28 in the menu and
    // 25 in a match. The expected key is asked of the window's own function, so this test holds
    // the two front ends together, while the keys themselves are fixed in the gamepad test of
    // keymap_test.cpp.
    for (const bool pointer : {true, false})
        for (const auto& [index, button] : same_button)
            EXPECT_EQ(host::web_pad_button_key(index, pointer),
                      host::pad_button_key(button, pointer))
                << "button " << index << (pointer ? " in the menu" : " in a match");
    // The triggers (6, 7) are axes in the window and press nothing there either.
    EXPECT_EQ(host::web_pad_button_key(6, true), 0);
    EXPECT_EQ(host::web_pad_button_key(7, false), 0);
}

TEST(WebKeysTest, TheStickHoldsTheWindowsKeys)
{
    // The values stand on and beside each threshold, around the centre and at both ends of SDL's
    // range, where a wrong comparison or sign would show.
    for (const int value : {-32768, -16385, -16384, -16383, -1, 0, 1, 16383, 16384, 32767})
        EXPECT_EQ(host::web_pad_stick_key(value / 32768.0), host::pad_stick_key(value)) << value;
}

}  // namespace
