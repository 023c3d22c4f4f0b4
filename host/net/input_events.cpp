/*
 * Carries a front end's input into a frame and out again: to_event narrows it to 16-bit readings
 * and says whether it may travel, add_to_frame gathers the accepted ones, and to_input rebuilds an
 * input from each. Mouse motion travels in 1/64 pixels, so a rebuilt move can differ slightly from
 * the one that came in.
 */
#include "input_events.h"

#include <algorithm>
#include <cmath>

namespace net {

using host::input_tap::Input;

bool to_event(const Input& in, Event& e)
{
    using K = Input::Kind;
    // Clamps while the value is still a long, since narrowing first could wrap a large reading
    // into a small one.
    auto clamp16 = [](long v, long lo, long hi) {
        return static_cast<std::int16_t>(v < lo ? lo : v > hi ? hi : v);
    };
    switch (in.kind) {
        case K::press:
            e = {Event::Kind::press, static_cast<std::int16_t>(in.a), 0};
            break;
        case K::down:
            e = {Event::Kind::down, static_cast<std::int16_t>(in.a), 0};
            break;
        case K::up:
            e = {Event::Kind::up, static_cast<std::int16_t>(in.a), 0};
            break;
        case K::queue:
            e = {Event::Kind::queue, static_cast<std::int16_t>(in.a),
                 static_cast<std::int16_t>(in.b)};
            break;
        case K::place:
            e = {Event::Kind::place, clamp16(in.a, 0, 2047), clamp16(in.b, 0, 2047)};
            break;
        case K::motion:
            // A move of 1.5 pixels becomes 96; the limit of 20480 is 320 pixels either way.
            e = {Event::Kind::motion, clamp16(std::lround(in.dx * 64), -20480, 20480),
                 clamp16(std::lround(in.dy * 64), -20480, 20480)};
            break;
        case K::button:
            e = {Event::Kind::button, static_cast<std::int16_t>(in.a),
                 static_cast<std::int16_t>(in.b)};
            break;
        case K::release_all:
            e = {Event::Kind::release_all, 0, 0};
            break;
    }
    // Make codes are tested on the input's own value, not the narrowed one: 65537 would become 1
    // in 16 bits and pass for a real key. The event is filled in even when the result is false, so
    // the caller must heed the result.
    return (in.kind != K::press && in.kind != K::down && in.kind != K::up) ||
                   (in.a >= 1 && in.a <= 127)
               ? event_in_range(e)
               : false;
}

Input to_input(const Event& e)
{
    using K = Input::Kind;
    Input in;
    in.a = e.a;
    in.b = e.b;
    switch (e.kind) {
        case Event::Kind::press:
            in.kind = K::press;
            break;
        case Event::Kind::down:
            in.kind = K::down;
            break;
        case Event::Kind::up:
            in.kind = K::up;
            break;
        case Event::Kind::queue:
            in.kind = K::queue;
            break;
        case Event::Kind::place:
            in.kind = K::place;
            break;
        case Event::Kind::motion:
            in.kind = K::motion;
            // The division undoes the scaling of to_event: 96 gives 1.5 pixels again.
            in.dx = e.a / 64.0;
            in.dy = e.b / 64.0;
            break;
        case Event::Kind::button:
            in.kind = K::button;
            break;
        case Event::Kind::release_all:
            in.kind = K::release_all;
            break;
    }
    return in;
}

void add_to_frame(FrameInput& frame, const Event& e)
{
    // Only a move directly after another is merged, so a button or key between two moves keeps its
    // place. The sum stays in range: 20000 and 1000 give 20480.
    if (e.kind == Event::Kind::motion && !frame.empty() &&
        frame.back().kind == Event::Kind::motion) {
        auto sum = [](int a, int b) {
            return static_cast<std::int16_t>(std::clamp(a + b, -20480, 20480));
        };
        frame.back().a = sum(frame.back().a, e.a);
        frame.back().b = sum(frame.back().b, e.b);
        return;
    }
    // A full frame drops new events, but a move that merges with its last one has already been
    // taken above.
    if (frame.size() < max_events) frame.push_back(e);
}

}  // namespace net
