// The PC's state saved and put back, for a frame loop taken back to an earlier pass.
#include "host/machine_state.h"

#include <algorithm>
#include <cstring>

#include "host/device_reset.h"
#include "host/timing.h"

namespace host {

namespace {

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
    v.mark_all_rows_changed();
    dac() = dac_;
    keyboard() = keyboard_;
    mouse() = mouse_;
    set_polls_since_wait(polls_);
    for (const Block& b : blocks_)
        if (!b.bytes.empty()) std::memcpy(b.at, b.bytes.data(), b.bytes.size());
}

}  // namespace host
