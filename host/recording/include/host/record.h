// Recordings: every reading a program takes of the world outside (the keyboard's port and
// queue, the mouse driver, the sound card's ports, the time of day), written to a file as it is
// seen (RUCKON_RECORD), or given back from such a file in place of the devices (RUCKON_REPLAY).
//
// The file's format, its reader and its writer are host/recording_file.h; this part hooks them
// into the devices. Lines are written at every retrace, so a program that crashes leaves all it
// saw up to its last frame (a file without its end and check lines). Over an earlier file the
// recording is written beside it and takes its place at the end, so that one that cannot be
// written whole leaves the earlier file; a failed new one is taken away. At the reader's cap the
// recording stops, saying so, and the program goes on.
//
// A replay ends where the readings end: with the recorded exit code when the recording is whole
// (a program ended from outside, by its window or a time limit, ends at the same reading). A
// recording without its end or check line replays as far as it goes, and then ends with one
// line saying so and exit code 2, as does a program that ends by itself before then.
//
// A replay takes the readings in order, whatever the clock says, so a recording made in real
// time plays back in virtual time with the same result; the virtual clock is moved on to each
// reading's time, so the frames shown are those of the recorded run.
#pragma once

#include <cstdint>

#include "host/keyboard.h"

namespace host::recording {

// At boot, before anything else reads a device: opens RUCKON_RECORD for writing (a %p in it
// the program's name), or reads and checks RUCKON_REPLAY whole and hands its settings to the
// settings table. A recording that cannot be read, is altered or is from another build ends the
// program with one line and exit code 2. Returns true when replaying (the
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

// The card's voice volume that the resident music player read at this retrace, at card `base`,
// when it changed. Written when recording, so the file holds what the player heard; a replay
// passes over it, since the replayed game writes the register as it did.
void voice(std::uint16_t base, std::uint8_t value);

// A retrace start passed: the readings so far go to the disk. A recording that cannot be
// written ends the program with one line and exit code 2.
void frame();
// The program ends with `code`: the end and check lines, when recording. Returns the code the
// program ends with: 2 in place of a success when the recording could not be written whole or
// the replayed one is damaged.
int finish(int code);

// A program started by EXEC booted, and it ended: under a RUCKON_RECORD with %p it has a
// recording of its own while it runs; otherwise its start is a reading of the one recording,
// which a replay checks.
void program_started(const char* program);
void program_ended(int code);

// Nothing recorded or replayed: for the tests' power-on.
void reset();

// True: the recorder registered itself with the clock and with DOS (host/parts.cpp names it).
extern const bool registered;

}  // namespace host::recording
