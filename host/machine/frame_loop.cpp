// The frame loop that a keeper may take back to the start of an earlier pass.
#include "host/frame_loop.h"

#include "host/device_reset.h"

namespace host {

namespace {

// Runs a pass over and over and lets a keeper undo it. A Rewind thrown by the pass, the end test
// or the keeper's loop_ends() is caught in run_frame_loop(), which calls rewound() and starts
// again at pass_begins().
struct Loops {
    PassKeeper* keeper = nullptr;
    int depth = 0;
};

Loops& loops()
{
    static Loops l;
    return l;
}

const DeviceReset loops_reset{[] { loops() = Loops{}; }};

// Counting by scope keeps in_frame_loop() right when another exception leaves the loop, and when
// loops nest.
struct InLoop {
    InLoop() { ++loops().depth; }
    ~InLoop() { --loops().depth; }
    InLoop(const InLoop&) = delete;
    InLoop& operator=(const InLoop&) = delete;
};

}  // namespace

void use_pass_keeper(PassKeeper* k)
{
    loops().keeper = k;
}

bool in_frame_loop()
{
    return loops().depth > 0;
}

void run_frame_loop(void (*pass)(void*), bool (*ended)(void*), void* arg)
{
    const InLoop in;
    for (;;) {
        try {
            if (PassKeeper* k = loops().keeper) k->pass_begins();
            pass(arg);
            if (ended(arg)) {
                if (PassKeeper* k = loops().keeper) k->loop_ends();
                return;
            }
        } catch (const Rewind&) {
            if (PassKeeper* k = loops().keeper) k->rewound();
        }
    }
}

}  // namespace host
