// What the window shows while the machines connect: the host's page of the text screen with the
// code (or the port) in large letters and a line on what to do while it waits for the other
// machine, the joiner's while it connects to the host, when the window shows the text screen.
// The PC has not powered on yet: its screen is given back as it was. A connect that ends in no
// game leaves its line in the window until a key. Private to this folder.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "host/frontend.h"
#include "host/video.h"

namespace net {

using TextPage = std::array<host::TextCell, host::text_columns * host::text_rows>;

// The page: `big` (digits, capital letters and '-') in letters five cells wide and four rows
// high, centred, with `lines` under it; what does not fit is left out.
TextPage waiting_page(const std::string& big, const std::vector<std::string>& lines);

// What the page says under the code, or under the port when `code` is empty.
std::vector<std::string> waiting_lines(const std::string& code, int port);
// What the joiner's page says while it connects to the host `to` (a code or a host and port).
std::vector<std::string> connecting_lines(const std::string& to, bool by_code);

// The page of a connect that found no game: `said` (a line as standard error had it, without its
// newline) in light red from the first row, as the PC's console leaves a failed program's lines.
TextPage no_game_page(const std::string& said);

class WaitingPage {
public:
    // Shown in `window` when it shows the text screen; otherwise nothing is.
    WaitingPage(host::Frontend& window, const std::string& big,
                const std::vector<std::string>& lines);
    // The text screen as it was, and the input to the devices again.
    ~WaitingPage();
    WaitingPage(const WaitingPage&) = delete;
    WaitingPage& operator=(const WaitingPage&) = delete;
    // At least ten times a second: the window's events taken, what is typed there going
    // nowhere, and the page shown.
    void every() const;
    // When the page shows: `said` on the page of a connect that found no game, left in the
    // window until a key, a pad's button or the window's close; the window is closed then.
    void end_with(const std::string& said);

private:
    host::Frontend& window_;
    bool shown_ = false;
    host::Video saved_;
};

}  // namespace net
