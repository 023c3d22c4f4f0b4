// Recordings: every reading a program takes of the world outside (the keyboard's port and
// queue, the mouse driver, the sound card's ports, the time of day), written to a file as it is
// seen (RUCKON_RECORD), or given back from such a file in place of the devices (RUCKON_REPLAY).
//
// The file is plain text. A header names the format, the program and the build, and the
// settings that change what the program does; then one line per reading (or per run of equal
// readings), in the order the program took them:
//
//   ruckon-recording 1
//   program ruckon
//   build 1.0.0
//   setting RUCKON_HEAP 524288      only the settings that were given
//   begin
//   FRAME NS port PORT VALUE [xN]   an IN of the keyboard's, the retrace's or the mixer's port
//   FRAME NS kbhit 0|1 [xN]         INT 16h 01h: whether a keystroke waits
//   FRAME NS key CHR SCAN           INT 16h 00h: the keystroke read
//   FRAME NS mouse X Y BUTTONS [xN] INT 33h 03h
//   FRAME NS reset 0|1 BUTTONS      INT 33h 00h: the driver's presence
//   FRAME NS clock SECONDS          the time of day, exact (%.17g)
//   FRAME NS quit                   a request to quit (the window's close button, Ctrl+C) served
//   FRAME NS voice BASE VALUE       the voice volume the music player heard, when it changed
//   FRAME NS exec NAME              a program started by EXEC: its readings follow, its clock
//                                   counts from 0 again
//   FRAME NS again C xN             the C readings before it come N times more (C from 2 to 4)
//   end FRAME NS CODE               the program ended, with this exit code
//
// FRAME counts the retraces at which the screen was shown so far, and NS is the time in
// nanoseconds; a line of several readings (xN, again) carries the time of its first. Lines are
// written at every retrace, so a program that crashes leaves all it saw up to its last frame.
//
// A replay ends where the readings end: with the recorded exit code when the end line is there
// (a program ended from outside, by its window or a time limit, ends at the same reading), or
// with a note that the recording was cut short.
//
// A replay takes the readings in order, whatever the clock says, so a recording made in real
// time plays back in virtual time with the same result; the virtual clock is moved on to each
// reading's time, so the frames shown are those of the recorded run.
#pragma once

#include <cstdint>

#include "host/keyboard.h"

namespace host::recording {

// At boot, before anything else reads a device: opens RUCKON_RECORD for writing (a %p in it
// the program's name), or reads and checks RUCKON_REPLAY whole. A recording that is damaged or from
// another build ends the program with one line and exit code 2. Returns true when replaying (the
// front end must be the headless one, without a script).
bool start(const char* program);
bool replaying();

// Each device reading passes through one of these: recorded when recording, replaced by the
// recording's when replaying, returned unchanged otherwise.
std::uint8_t port(std::uint16_t port, std::uint8_t value);
bool key_waiting(bool value);
Keystroke key(Keystroke value);
void mouse(int& x, int& y, std::uint8_t& buttons);
bool mouse_reset(bool present, int& buttons);
double clock(double seconds);
// Whether a request to quit is served at this wait or poll: the real one when recording, the
// recording's when replaying.
bool quit(bool requested);

// The card's voice volume that the resident music player read at this retrace, at card `base`.
// Written when recording, so the file holds what the player heard; a replay passes over it, since
// the replayed game writes the register as it did.
void voice(std::uint16_t base, std::uint8_t value);

// A retrace start passed: the readings so far go to the disk.
void frame();
// The program ends with `code`: the end line, when recording.
void finish(int code);

// A program started by EXEC booted, and it ended: under a RUCKON_RECORD with %p it has a
// recording of its own while it runs; otherwise its readings go into the one recording.
void program_started(const char* program);
void program_ended(int code);

// Nothing recorded or replayed: for the tests' power-on.
void reset();

}  // namespace host::recording
