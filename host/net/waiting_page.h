// What the window shows while the host waits for the other machine: a page of the text screen
// with the code (or the port) in large letters and a line on what to do, when the window shows
// the text screen. The PC has not powered on yet: its screen is given back as it was. Private
// to this folder.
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

private:
    host::Frontend& window_;
    bool shown_ = false;
    host::Video saved_;
};

}  // namespace net
