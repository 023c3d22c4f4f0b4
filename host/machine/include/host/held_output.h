// Output that only frames which are sure may make: a recording, a trace. While a game on two
// machines may still take a program's frame loop back to an earlier pass, what such an output
// is given is held in memory; the part that keeps the passes marks where each pass begins, takes
// the output back to a mark when it takes the PC back, and lets it be written up to a mark once
// the frames before it are sure. Holding never loses output: at its end, or when holding stops,
// everything held is written.
#pragma once

#include <cstdint>
#include <vector>

namespace host {

class HeldOutput {
public:
    virtual ~HeldOutput() = default;
    // From now on the output is held; false writes everything held and holds no more.
    virtual void hold(bool on) = 0;
    // Where the output stands: everything given so far, written or held.
    virtual std::uint64_t mark() const = 0;
    // What was given after `m` is taken back.
    virtual void back_to(std::uint64_t m) = 0;
    // What was given up to `m` is written.
    virtual void release_to(std::uint64_t m) = 0;
    // A retrace passed silently while the program ran again over frames already seen.
    virtual void silent_retrace() {}
};

// An output registers while it is open; `o` outlives its registration.
void add_held_output(HeldOutput* o);
void remove_held_output(HeldOutput* o);

// The outputs open now, for the part that keeps the passes.
struct HeldMarks {
    std::vector<std::pair<HeldOutput*, std::uint64_t>> at;
};
void hold_outputs(bool on);
HeldMarks held_marks();
void outputs_back_to(const HeldMarks& m);
void outputs_release_to(const HeldMarks& m);
void outputs_silent_retrace();

}  // namespace host
