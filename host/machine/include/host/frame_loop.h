// A program's frame loop, pass by pass. A part above the machine (a game on two machines) may
// take the PC back to the start of an earlier pass and run on from there: it keeps the state at
// each pass's start, and from any wait inside a pass, nested as deep as a fade's or a banner's,
// it throws Rewind, which unwinds the pass to the loop; the loop has it put the state back and
// runs the pass again.
#pragma once

namespace host {

// Thrown through the program's waits by the keeper, and only while a frame loop runs.
struct Rewind {};

class PassKeeper {
public:
    virtual ~PassKeeper() = default;
    // A pass begins: the PC may be taken back to this point.
    virtual void pass_begins() = 0;
    // The loop ends after this pass: what follows may not be taken back any more. May throw
    // Rewind, when the passes run so far must be run again.
    virtual void loop_ends() = 0;
    // A Rewind has unwound the pass: the keeper puts back the state it chose.
    virtual void rewound() = 0;
};

// The keeper in use, or null (every pass runs once). `k` outlives its use.
void use_pass_keeper(PassKeeper* k);

// Runs pass(arg), then asks ended(arg), until it says the loop ends.
void run_frame_loop(void (*pass)(void*), bool (*ended)(void*), void* arg);

// A frame loop is running: a Rewind thrown now has a loop to go back to.
bool in_frame_loop();

}  // namespace host
