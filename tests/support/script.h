// Input scripts for the headless host (RUCKON_SCRIPT), written event by event.
#pragma once

#include <string>

namespace testing_support {

// Events in time order, from a cursor in milliseconds that moves on as events are added.
class Script {
public:
    // Lines after this go only to `program` (ruckon, intro, ...); an empty name: to every one.
    Script& for_program(const std::string& program);
    Script& wait(int ms);
    // The cursor to `ms`, which must not be before it.
    Script& at(int ms);
    // A key pressed and let go 40 ms later; the cursor moves on 150 ms.
    Script& key(int code);
    Script& key_down(int code);
    Script& key_up(int code);
    // The text typed; the cursor moves on 100 ms.
    Script& type(const std::string& text);
    // The pointer to driver coordinates (640 x 200).
    Script& mouse(int x, int y);
    Script& button(bool down, bool right = false);
    // The left button pressed and let go 60 ms later; the cursor moves on 150 ms.
    Script& click();
    Script& shot(const std::string& name);
    // The window's close button.
    Script& close();
    const std::string& text() const { return text_; }
    int now_ms() const { return t_; }

private:
    Script& line(const std::string& event);
    int t_ = 0;
    std::string program_;
    std::string text_;
};

}  // namespace testing_support
