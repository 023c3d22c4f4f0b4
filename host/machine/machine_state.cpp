// The PC's state saved and put back, for a frame loop taken back to an earlier pass.
#include "host/machine_state.h"

#include <algorithm>
#include <cstring>

#include "host/device_reset.h"
#include "host/timing.h"

namespace host {

namespace {

// Copies the PC's video state, screen, palette, keyboard, mouse and poll count into a
// MachineState, puts them back, and compares two such copies. Other code adds its own memory with
// keep_block, which only records an address and a size in one shared list. save copies the bytes
// of the blocks listed at that moment; restore writes to the addresses held in the copy and does
// not look at the list. A block must therefore stay alive at its address for as long as a state
// holding it may be restored.
struct KeptBlock {
    void* at = nullptr;
    std::size_t size = 0;
};

std::vector<KeptBlock>& kept()
{
    static std::vector<KeptBlock> blocks;
    return blocks;
}

const DeviceReset kept_reset{[] { kept().clear(); }};

}  // namespace

void keep_block(void* at, std::size_t size)
{
    // Keeping an address again replaces its entry: a block kept with 4 bytes and then with 8 is
    // saved once, with 8, and moves to the end of the list.
    forget_block(at);
    kept().push_back({at, size});
}

void forget_block(const void* at)
{
    std::vector<KeptBlock>& blocks = kept();
    blocks.erase(std::remove_if(blocks.begin(), blocks.end(),
                                [at](const KeptBlock& b) { return b.at == at; }),
                 blocks.end());
}

std::size_t kept_blocks()
{
    return kept().size();
}

void MachineState::save()
{
    video_ = video();
    // Video holds its screen through a pointer, so the copy above does not take the pixels; they
    // need their own.
    screen_.assign(video().mem, video().mem + screen_bytes);
    dac_ = dac();
    keyboard_ = keyboard();
    mouse_ = mouse();
    polls_ = polls_since_wait();
    const std::vector<KeptBlock>& blocks = kept();
    blocks_.resize(blocks.size());
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        const auto* from = static_cast<const std::uint8_t*>(blocks[i].at);
        blocks_[i].at = blocks[i].at;
        blocks_[i].bytes.assign(from, from + blocks[i].size);
    }
}

void MachineState::restore() const
{
    Video& v = video();
    v = video_;
    std::memcpy(v.mem, screen_.data(), std::min<std::size_t>(screen_.size(), screen_bytes));
    // Any part of the screen may now differ from what was last presented, so every row counts as
    // changed.
    v.mark_all_rows_changed();
    dac() = dac_;
    keyboard() = keyboard_;
    mouse() = mouse_;
    set_polls_since_wait(polls_);
    // An empty vector may give a null data(), which memcpy must not be handed even for 0 bytes.
    for (const Block& b : blocks_)
        if (!b.bytes.empty()) std::memcpy(b.at, b.bytes.data(), b.bytes.size());
}

}  // namespace host

namespace host {

bool MachineState::same_as(const MachineState& o) const
{
    const auto same_keys = [](const Keyboard& a, const Keyboard& b) {
        if (a.data_port != b.data_port || a.port_read != b.port_read || a.shown_ns != b.shown_ns ||
            a.queue.size() != b.queue.size() || a.waiting.size() != b.waiting.size() ||
            std::memcmp(a.held, b.held, sizeof a.held))
            return false;
        for (std::size_t i = 0; i < a.queue.size(); ++i)
            if (a.queue[i].chr != b.queue[i].chr || a.queue[i].scan != b.queue[i].scan)
                return false;
        for (std::size_t i = 0; i < a.waiting.size(); ++i)
            if (a.waiting[i].code != b.waiting[i].code ||
                a.waiting[i].arrived_ns != b.waiting[i].arrived_ns)
                return false;
        return true;
    };
    const MouseDriver &m = mouse_, &n = o.mouse_;
    // Only the fields named here decide: the mouse's ranges and carries and the BIOS cursor can
    // differ between two states that compare equal.
    if (screen_ != o.screen_ || video_.mode != o.video_.mode ||
        std::memcmp(video_.text.data(), o.video_.text.data(), sizeof video_.text) ||
        std::memcmp(dac_.rgb, o.dac_.rgb, sizeof dac_.rgb) || !same_keys(keyboard_, o.keyboard_) ||
        m.x != n.x || m.y != n.y || m.buttons != n.buttons || m.visibility != n.visibility ||
        m.pressed_unread != n.pressed_unread || polls_ != o.polls_ ||
        blocks_.size() != o.blocks_.size())
        return false;
    // Blocks are matched by position, so the same blocks kept in another order make the states
    // differ.
    for (std::size_t i = 0; i < blocks_.size(); ++i)
        if (blocks_[i].at != o.blocks_[i].at || blocks_[i].bytes != o.blocks_[i].bytes)
            return false;
    return true;
}

}  // namespace host
