// The running programs of the PC, innermost last: what each owns while it runs.
#pragma once

#include <string>
#include <typeinfo>
#include <vector>

#include "host/host.h"
#include "host/program.h"

namespace host {

struct ProgramFrame {
    std::string name;  // as the program booted; until then its DOS name
    QuitHandler quit_handler = nullptr;
    bool booted = false;    // it called boot(): the front end knows it started
    bool quitting = false;  // its quit handler is running
    bool exiting = false;   // its end has begun
    int by_signal = 0;  // the stop signal that ended it, as a killed process ends: no page written

    struct Local {
        const std::type_info* type;
        void* object;
        detail::Destroy destroy;
    };
    std::vector<Local> locals;
    std::vector<std::pair<RetraceHook, void*>> retrace_hooks;

    ProgramFrame() = default;
    ProgramFrame(const ProgramFrame&) = delete;
    ProgramFrame& operator=(const ProgramFrame&) = delete;
    ~ProgramFrame();
};

// Every part's observers of the programs' events (program.h), in the order they registered.
const std::vector<ProgramEvents>& program_observers();

// The program running now. Before start_pc, and in programs that never call it, one program
// frame stands for the process.
ProgramFrame& current_program();
// Inside start_pc: a program's end unwinds to its caller instead of ending the process.
bool in_pc();
// The end of a program that ended from anywhere, unwinding to the EXEC that started it.
struct ProgramExit {
    int code;
};
// The program running now is the first of the PC.
bool outermost_program();
// The PC's end, after its first program: the front end closes, the terminal gets its modes back;
// a first program that a signal stopped ends the process by that signal.
int end_pc(int code, int signal);
// Installs the PC's answer to SIGINT, SIGTERM, SIGHUP and SIGQUIT.
void install_signal_handlers();
// Back to one fresh frame, for the tests' power-on.
void reset_programs();

}  // namespace host
