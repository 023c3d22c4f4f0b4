// The host PC: start-up and end of a program, and the settings read from the environment.
//
// The host stands in for the hardware, the BIOS and the drivers of the PC that the system was
// written for. Its devices each have a header of their own (video.h, dac.h, keyboard.h,
// mouse.h, mixer.h, timing.h); a front end (frontend.h) shows the screen and supplies input
// and time.
#pragma once

#include <string>

#include "host/messages.h"

namespace host {

// Reads the settings, picks the front end (SDL2 by default, headless under
// RUCKON_HOST=headless) and, headless, reads the input script. A malformed script ends the
// program here with one line on standard error.
void boot(const char* program);

// Puts the PC back as it was at power-on and boots it again: screen memory, text screen and
// cursor, DAC, keyboard, mouse driver and a fresh front end, its clock at 0. For test programs
// that run many tests in one process; the sound card keeps its registers, as they live in the
// runtime folder and outlast every program.
void reset_for_tests();

// The program's own name, as given to boot(); it titles the window.
const std::string& program_name();

// Ends the program: the window closes, a text screen that was written goes to the terminal,
// standard output is flushed. Safe to call from anywhere, once.
[[noreturn]] void exit_program(int code);

// A request to quit now: the window's close button, Ctrl+C (SIGINT), or the headless script's
// close event. A program that has set a handler gets it run at its next wait or input poll, and
// the handler ends the program. Without one, a close ends the program at once with exit code 0
// and SIGINT ends it as the signal does.
using QuitHandler = void (*)();
void on_quit_request(QuitHandler handler);
// From the front ends: a request arrived.
void request_quit();
// From the waits and polls: runs the handler when a request is pending.
void serve_quit_request();
// Serves a pending stop signal at a wait or poll: the running program ends as the signal ended
// it.
void serve_stop_signal();

}  // namespace host
