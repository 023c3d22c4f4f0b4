// Game controllers, hot-plugged, turned into key presses of the PC's keyboard.
#include "gamepad.h"

#include "host/input_tap.h"
#include "host/keyboard.h"
#include "host/mouse.h"
#include "host/pad_buttons.h"
#include "host/settings.h"
#include "scancodes.h"

namespace host {

namespace {

// The buttons' numbers (host/pad_buttons.h) are SDL's.
static_assert(SDL_CONTROLLER_BUTTON_A == pad_button::a &&
              SDL_CONTROLLER_BUTTON_B == pad_button::b &&
              SDL_CONTROLLER_BUTTON_X == pad_button::x && SDL_CONTROLLER_BUTTON_Y == pad_button::y);
static_assert(SDL_CONTROLLER_BUTTON_BACK == pad_button::back &&
              SDL_CONTROLLER_BUTTON_GUIDE == pad_button::guide &&
              SDL_CONTROLLER_BUTTON_START == pad_button::start);
static_assert(SDL_CONTROLLER_BUTTON_LEFTSTICK == pad_button::left_stick &&
              SDL_CONTROLLER_BUTTON_RIGHTSTICK == pad_button::right_stick &&
              SDL_CONTROLLER_BUTTON_LEFTSHOULDER == pad_button::left_shoulder &&
              SDL_CONTROLLER_BUTTON_RIGHTSHOULDER == pad_button::right_shoulder);
// The last check ties the count to the D-pad's right button, the highest number a binding array of
// pad_button_count entries can hold.
static_assert(SDL_CONTROLLER_BUTTON_DPAD_UP == pad_button::dpad_up &&
              SDL_CONTROLLER_BUTTON_DPAD_DOWN == pad_button::dpad_down &&
              SDL_CONTROLLER_BUTTON_DPAD_LEFT == pad_button::dpad_left &&
              SDL_CONTROLLER_BUTTON_DPAD_RIGHT == pad_button::dpad_right &&
              SDL_CONTROLLER_BUTTON_DPAD_RIGHT + 1 == pad_button_count);

// Half way out, with room around the middle for a worn stick.
constexpr int stick_threshold = 16384;

// Code 0 stands for no key throughout this file, so callers pass what they looked up or stored
// without testing it first.
void press(std::uint8_t code)
{
    if (code) press_key(code);
}

void let_go(std::uint8_t code)
{
    if (code) key_up(code);
}

}  // namespace

std::uint8_t pad_button_key(SDL_GameControllerButton button, bool pointer_shown)
{
    switch (button) {
        case SDL_CONTROLLER_BUTTON_DPAD_UP:
            return scancode::up;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
            return scancode::down;
        case SDL_CONTROLLER_BUTTON_A:
            return scancode::enter;
        case SDL_CONTROLLER_BUTTON_B:
        case SDL_CONTROLLER_BUTTON_BACK:
            return scancode::esc;
        case SDL_CONTROLLER_BUTTON_START:
            // The answer can change between a button's press and its release, so event() stores
            // the code it pressed instead of asking again.
            return pointer_shown ? scancode::enter : scancode::p;
        default:
            return 0;
    }
}

std::uint8_t bound_button_key(int button, bool pointer_shown,
                              const std::array<std::uint8_t, pad_button_count>& binding)
{
    // The range check keeps the array index valid: SDL has buttons numbered past pad_button_count,
    // and these read as 0. A 0 entry means the player set nothing and falls through to the
    // button's own key, while unbound_key silences the button.
    const std::uint8_t bound = button >= 0 && button < pad_button_count ? binding[button] : 0;
    if (bound == settings::unbound_key) return 0;
    if (bound) return bound;
    return pad_button_key(static_cast<SDL_GameControllerButton>(button), pointer_shown);
}

// SDL's vertical axis is negative upwards. Both limits are inclusive: -16384 gives up, 16383 gives
// 0 and 16384 gives down.
std::uint8_t pad_stick_key(int value)
{
    if (value <= -stick_threshold) return scancode::up;
    if (value >= stick_threshold) return scancode::down;
    return 0;
}

void Gamepads::start()
{
    // SDL counts subsystem starts, so a second one here would outlast the single quit in stop().
    if (started_) return;
    // A pad on the sofa works while another window has the keyboard.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    // On failure the flag stays false: stop() then does nothing and a later start() tries again.
    started_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
}

void Gamepads::stop()
{
    if (!started_) return;
    // Keys go up before the pads are forgotten, since only the Pad records what is held. The
    // controllers are closed while their subsystem still runs.
    for (auto& [id, pad] : pads_) {
        release(pad);
        SDL_GameControllerClose(pad.controller);
    }
    pads_.clear();
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    started_ = false;
}

// Clearing each code makes a second call harmless: it finds only zeros.
void Gamepads::release(Pad& pad)
{
    for (std::uint8_t& code : pad.button_key) {
        let_go(code);
        code = 0;
    }
    let_go(pad.stick_key);
    pad.stick_key = 0;
}

bool Gamepads::event(const SDL_Event& e)
{
    switch (e.type) {
        case SDL_CONTROLLERDEVICEADDED: {
            SDL_GameController* c = SDL_GameControllerOpen(e.cdevice.which);
            // An added event carries a device index, but later events carry the instance id, so
            // the map is keyed by the latter.
            if (c) pads_[SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c))].controller = c;
            return true;
        }
        case SDL_CONTROLLERDEVICEREMOVED: {
            const auto it = pads_.find(e.cdevice.which);
            if (it != pads_.end()) {
                // An unplugged pad sends no more releases to rely on, so its held keys are let go
                // here.
                release(it->second);
                SDL_GameControllerClose(it->second.controller);
                pads_.erase(it);
            }
            return true;
        }
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: {
            const auto it = pads_.find(e.cbutton.which);
            if (it == pads_.end() || e.cbutton.button >= SDL_CONTROLLER_BUTTON_MAX) return true;
            std::uint8_t& held = it->second.button_key[e.cbutton.button];
            // The old key goes up on either event, before the on-screen keyboard can take the
            // button. A key held when that keyboard appears is thus still released.
            let_go(held);
            held = 0;
            const bool down = e.type == SDL_CONTROLLERBUTTONDOWN;
            const bool y_bound = settings::values().pad_binding[osk_button_y] != 0;
            // A button the keyboard takes presses no key, and its stored code stays 0.
            if (keyboard_ && keyboard_->pad_button(e.cbutton.button, down, y_bound)) return true;
            if (down) {
                held = bound_button_key(e.cbutton.button, pointer_shown(),
                                        settings::values().pad_binding);
                press(held);
            }
            return true;
        }
        case SDL_CONTROLLERAXISMOTION: {
            const auto it = pads_.find(e.caxis.which);
            if (it == pads_.end() || e.caxis.axis != SDL_CONTROLLER_AXIS_LEFTY) return true;
            const std::uint8_t key = pad_stick_key(e.caxis.value);
            // The axis reports many positions; moving from 20000 to 30000 keeps the same key and
            // does nothing. A jump from -20000 to 20000 releases up before pressing down.
            if (key == it->second.stick_key) return true;
            let_go(it->second.stick_key);
            it->second.stick_key = key;
            press(key);
            return true;
        }
        default:
            return false;
    }
}

}  // namespace host
