// A machine's input as it travels to the other: the front ends' inputs as the datagrams' events
// and back, and a frame's events as they gather.
#pragma once

#include "host/input_tap.h"
#include "net/wire.h"

namespace net {

// An input as it travels; false for one outside what the datagrams carry, which neither machine
// then acts on.
bool to_event(const host::input_tap::Input& in, Event& e);

// The input an event gives the devices.
host::input_tap::Input to_input(const Event& e);

// An event into the frame it belongs to: a fast mouse moves many times a frame, so moves in a
// row are one, within the range; a frame holds max_events at most, the rest are left out.
void add_to_frame(FrameInput& frame, const Event& e);

}  // namespace net
