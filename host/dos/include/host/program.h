// The programs of the PC and DOS's EXEC: every program of the game directory runs on the one PC
// of this process, the child while its parent waits, as on DOS.
//
// A program is an entry of the PC's program table, known by its DOS name. Starting it gives it
// state of its own (the program-local objects below, its quit handler, its name), which is gone
// when it ends; the devices (the screen, the DAC, the keyboard, the mouse driver, the card, the
// clock) are the PC's and keep their state from one program to the next, as hardware does.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

namespace host {

using ProgramMain = int (*)(int argc, char** argv);

struct Program {
    const char* name;  // the DOS name, as the program's file in the game directory is named
    ProgramMain main;
};

using ProgramTable = std::span<const Program>;

// Starts the PC with `name` from `table` as its first program, as a shell starts it, and
// returns the exit code for the process. Each program's main() returns its exit code, or
// ends through host::exit_program anywhere below it.
int start_pc(ProgramTable table, const char* name, int argc, char** argv);

// The program of `table` that a typed name stands for: its DOS name, regardless of case, or that
// name without its extension, as the command interpreter finds INTRO for INTRO.EXE; null for none.
const Program* find_program(ProgramTable table, std::string_view word);

// The table that EXEC finds programs in; start_pc sets it, a test of a program that EXECs may
// give one of its own.
void use_programs(ProgramTable table);

// EXEC through the command interpreter: the first word of `line` is looked up as a file in the
// current folder, then in the installed one (RUCKON_INSTALLED), regardless of case, and runs as
// a program of the PC with the rest of the line as its command tail; the caller waits and gets
// its exit code. A name that is not a program of the PC writes "Bad command or file name" and
// gives the interpreter's exit code without running anything.
int exec(const std::string& line);

// The interpreter's exit code when it found no program to run.
inline constexpr int bad_command_code = 0;

// The command tail split into arguments as the C run-time's start-up splits it: blanks between
// arguments, a pair of double quotes keeping blanks inside one.
std::vector<std::string> split_command_tail(const std::string& tail);

// The signal that asked the PC to stop (SIGTERM, SIGHUP or SIGQUIT, or SIGINT when it ended a
// program that had no answer to Ctrl+C), or 0. A parent that EXECs looks at it when its child
// returns, as it looked at a child killed by a signal.
int stop_signal();

// A program that stays resident while its child runs (the music player) hooks the retrace, as a
// resident program hooked the timer: `hook` runs with `context` at every retrace start that passes
// while any program waits, until the program that hooked it ends.
using RetraceHook = void (*)(void* context);
void hook_retrace(RetraceHook hook, void* context);
// From the waits: every hook, the outermost program's first.
void run_retrace_hooks();

// What DOS tells the parts above it (the recorder, the terminal) as the PC starts, programs
// start and end, and the PC ends. A part registers itself where it keeps its state, as a device
// registers its reset; an event it does not take is null. Observers of one event run in the order
// they registered.
struct ProgramEvents {
    // The PC powers on with `program` as its first, after the settings are read and before the
    // front end is chosen: true when the readings come from a recording (a replay), which runs on
    // the headless front end.
    bool (*powering_on)(const char* program) = nullptr;
    // A program started by EXEC booted (the first program's start is the power-on).
    void (*booted)(const char* program) = nullptr;
    // A program that booted ended with `code`, before its parent runs again.
    void (*ended)(int code) = nullptr;
    // The PC ends with `code` (its first program ended, or a program ended the process): the
    // code it ends with, which may be a failure in place of a success.
    int (*finishing)(int code) = nullptr;
    // A program's end has begun; `by_signal` when a stop signal ended it, as a killed process
    // ends. Runs in every program, outermost or not, once.
    void (*leaving)(bool by_signal) = nullptr;
    // EXEC: a program is about to run, and it has run (booted or not), before its own objects
    // go and its parent runs again.
    void (*entering)() = nullptr;
    void (*left)() = nullptr;
    // The process is stopped by a signal: async-signal-safe.
    void (*stopped_by_signal)() = nullptr;
};
struct OnProgram {
    explicit OnProgram(const ProgramEvents& events);
};

// Objects that live as long as the running program: made on first use, destroyed in reverse
// order when the program ends, fresh for the next program and for every run of the same one.
namespace detail {
using Destroy = void (*)(void*);
void* program_local(const std::type_info& type, void* (*make)(), Destroy destroy);
}  // namespace detail

template <class T>
T& program_local()
{
    return *static_cast<T*>(detail::program_local(
        typeid(T), [] { return static_cast<void*>(new T()); },
        [](void* p) { delete static_cast<T*>(p); }));
}

}  // namespace host
