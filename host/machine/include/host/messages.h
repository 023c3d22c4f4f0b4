// What the PC's programs write to standard output and standard error, and the messages of the
// PC's parts on standard error, each a line prefixed with the running program's name.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace host {

// The PC's two output streams, DOS's handles 1 and 2.
enum class Stream { output, error };

// What a program writes to standard output or standard error: written there at once, byte for
// byte, and handed to the part that shows it on the text screen where the screen is in the window
// (host/dos's console registers itself), as a PC's screen showed both streams.
void write_stream(Stream stream, std::string_view text);
// The part that puts the streams' text on the text screen; null takes it away.
void show_streams_by(void (*show)(std::string_view text));

// One line on standard error, prefixed with the program's name.
void warn(const std::string& message);
// The last lines written to standard error (through write_stream or warn) since the PC powered
// on, each without its newline, the oldest first.
const std::vector<std::string>& messages_said();
// Where the running program's name is kept (DOS's): until it is said, "ruckon".
void name_messages_by(const std::string& (*name)());

}  // namespace host
