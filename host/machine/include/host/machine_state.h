// The state of the PC that a program's frame loop may be taken back to: the devices' (the video
// adapter and its memory, the DAC, the keyboard, the mouse driver, the clock's count of polls)
// and the blocks of memory the running program keeps with them (its loop's variables, its heap
// blocks, the kit's copy of the palette).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "host/dac.h"
#include "host/keyboard.h"
#include "host/mouse.h"
#include "host/video.h"

namespace host {

class MachineState {
public:
    // Takes the state as it is now.
    void save();
    // Puts the state saved back; the whole screen counts as changed. The blocks kept must be the
    // ones that were kept when it was saved.
    void restore() const;
    // The same picture, palette, devices' input state and blocks: what the program reads back.
    bool same_as(const MachineState& other) const;

private:
    struct Block {
        void* at = nullptr;
        std::vector<std::uint8_t> bytes;
    };
    Video video_;
    std::vector<std::uint8_t> screen_;
    Dac dac_;
    Keyboard keyboard_;
    MouseDriver mouse_;
    int polls_ = 0;
    std::vector<Block> blocks_;
};

// A block of the running program's memory kept with the machine's state until it is forgotten.
void keep_block(void* at, std::size_t size);
void forget_block(const void* at);
// The blocks kept, for a check that a saved state still fits them.
std::size_t kept_blocks();

}  // namespace host
