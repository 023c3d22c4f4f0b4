// Input scripts for the headless host.
#include "script.h"

#include <stdexcept>

namespace testing_support {

// Each event ends up here and takes the cursor as it stands, without moving it: with program intro
// and cursor 40, key 28 going down becomes "intro: 40 key 28 down".
Script& Script::line(const std::string& event)
{
    text_ += (program_.empty() ? "" : program_ + ": ") + std::to_string(t_) + " " + event + "\n";
    return *this;
}

// Lines already written keep their prefix, and the cursor runs on, shared by all programs.
Script& Script::for_program(const std::string& program)
{
    program_ = program;
    return *this;
}

Script& Script::wait(int ms)
{
    t_ += ms;
    return *this;
}

Script& Script::at(int ms)
{
    // The same time again is allowed, so several events can share one millisecond.
    if (ms < t_) throw std::invalid_argument("a script event before the one written last");
    t_ = ms;
    return *this;
}

Script& Script::key(int code)
{
    key_down(code);
    t_ += 40;
    key_up(code);
    t_ += 110;
    return *this;
}

Script& Script::key_down(int code)
{
    return line("key " + std::to_string(code) + " down");
}

Script& Script::key_up(int code)
{
    return line("key " + std::to_string(code) + " up");
}

Script& Script::type(const std::string& text)
{
    line("type " + text);
    t_ += 100;
    return *this;
}

Script& Script::mouse(int x, int y)
{
    return line("mouse " + std::to_string(x) + " " + std::to_string(y));
}

Script& Script::button(bool down, bool right)
{
    return line(std::string("button ") + (right ? "right " : "left ") + (down ? "down" : "up"));
}

// From cursor 1000: down at 1000, up at 1060, and the next event at 1150.
Script& Script::click()
{
    button(true);
    t_ += 60;
    button(false);
    t_ += 90;
    return *this;
}

Script& Script::shot(const std::string& name)
{
    return line("shot " + name);
}

Script& Script::close()
{
    return line("close");
}

}  // namespace testing_support
