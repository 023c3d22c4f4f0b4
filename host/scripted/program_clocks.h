// The clock of each running program. A program's clock counts from its own start, as when it is
// started alone from a shell, so that a program run by EXEC runs as it runs alone: its events, its
// time limit and the time of day it reads count from there. The parent's clock stands while its
// child runs and then goes on by the time the child took. The PC's clock, from the first
// program's start, runs on through them all.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace host {

class ProgramClocks {
public:
    // The running program's clock, and the PC's.
    std::int64_t now_ns() const { return now_ns_; }
    std::int64_t pc_ns() const { return origin_ns_ + now_ns_; }
    // The programs started and not yet ended.
    std::size_t running() const { return parents_ns_.size(); }

    // The running program's clock moved on to `t_ns`; an earlier time leaves it as it is.
    void advance_to(std::int64_t t_ns)
    {
        if (t_ns > now_ns_) now_ns_ = t_ns;
    }
    // The running program's clock set to `t_ns`, earlier or later.
    void set(std::int64_t t_ns) { now_ns_ = t_ns; }

    // A program starts: its clock at 0, the parent's kept.
    void program_started()
    {
        parents_ns_.push_back(now_ns_);
        origin_ns_ += now_ns_;
        now_ns_ = 0;
    }

    // The running program ends: the parent's clock goes on by the time it took. Nothing when no
    // program is running.
    void program_ended()
    {
        if (parents_ns_.empty()) return;
        const std::int64_t took_ns = now_ns_;
        const std::int64_t parent_ns = parents_ns_.back();
        parents_ns_.pop_back();
        origin_ns_ -= parent_ns;
        now_ns_ = parent_ns + took_ns;
    }

private:
    std::int64_t now_ns_ = 0;               // since the running program started
    std::int64_t origin_ns_ = 0;            // the PC's clock when the running program started
    std::vector<std::int64_t> parents_ns_;  // each parent's clock when its child started
};

}  // namespace host
