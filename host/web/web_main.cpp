// The page's process: the PC with every program of the game directory, started as the game's
// command starts it, except that a first visit does not stop at SETUP: while there are no sound
// settings that run can use, SETUP writes the ones its questions offer (what Enter at each of
// them takes) and run starts. SETUP asks its questions when the page asks for it
// (RUCKON_PAGE_SETUP, the page's button).
#include <emscripten.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "host/files.h"
#include "host/program.h"
#include "host/recording_file.h"
#include "padhiscr.h"
#include "pc/table.h"
#include "protocol.h"
#include "settings.h"

namespace {

// The page's first program, in the place of the game's command: it EXECs the programs of the
// game directory and ends with the code of the last.
int page_main(int, char**)
{
    // The page's C library starts with a mask of 0777, and SETUP given its settings writes
    // ruckon.cfg before any front end has set the PC's.
    umask(022);
    const char* asked = std::getenv("RUCKON_PAGE_SETUP");
    if (asked && *asked) {
        if (const int code = host::exec("SETUP")) return code;
    } else if (!host::files::usable_settings("ruckon.cfg")) {
        if (const int code = host::exec("SETUP " + setup::current_or_usual())) return code;
    }
    return host::exec("run");
}

// The most a table the game writes can hold: ten names of 9 characters and ten scores of 7,
// each line ended by CR LF.
constexpr int hiscores_cap = padhiscr::entries * (padhiscr::name_chars + padhiscr::score_chars + 4);

bool name_char(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || c == ' ' || c == '-' || c == '.' || c == 143 || c == 142 ||
           c == 153 || (c >= 91 && c <= 96);
}

}  // namespace

// The page's uploads are checked before they are stored: the page writes the first bytes of the
// file into /upload and gives its whole size; null when the file would be taken, else the reason
// in words (UTF-8), for the page to show.
namespace {

std::string why;

std::string uploaded(double size, double cap)
{
    if (size > cap) return {};
    std::ifstream in("/upload", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

const char* refused(std::string reason)
{
    why = std::move(reason);
    return why.c_str();
}

}  // namespace

// hiscores.dat: the game's reader reads it into its table, and the table written back must be
// the file itself (names of the characters the name entry types, scores of seven digits), no
// longer than the game ever writes it.
extern "C" EMSCRIPTEN_KEEPALIVE const char* ruckon_refuse_hiscores(double size)
{
    if (size > hiscores_cap)
        return refused("it is " + std::to_string(static_cast<long long>(size)) +
                       " bytes, and the game's table is at most " + std::to_string(hiscores_cap));
    const std::string text = uploaded(size, hiscores_cap);
    // As the game writes it: 20 lines ended by CR LF, names of at most 9 of the characters the
    // name entry types, scores of 7 digits; and the game's reader reads those very lines.
    std::vector<std::string> lines;
    std::size_t at = 0;
    for (std::size_t end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2)
        lines.push_back(text.substr(at, end - at));
    bool fits = at == text.size() && lines.size() == 2 * padhiscr::entries;
    byte na[padhiscr::namepnt_bytes]{}, sc[padhiscr::scrpnt_bytes]{};
    padhiscr::Hall hall;
    hall.na = na;
    hall.sc = sc;
    padhiscr::read_text(hall, text);
    for (int k = 1; fits && k <= padhiscr::entries; ++k) {
        const std::string& name = lines[2 * (k - 1)];
        const std::string& score = lines[2 * k - 1];
        fits = name.size() <= padhiscr::name_chars && score.size() == padhiscr::score_chars &&
               score.find_first_not_of("0123456789") == std::string::npos &&
               padhiscr::get_sc(hall, k) == score &&
               padhiscr::get_na(hall, k).compare(0, name.size(), name) == 0;
        for (const char c : name)
            if (!name_char(static_cast<unsigned char>(c))) fits = false;
    }
    if (!fits)
        return refused(
            "it is not a hall of fame as the game writes it (20 lines: names and 7-digit scores)");
    return nullptr;
}

// A recording to watch: the recording reader takes it whole or as far as it goes, as a replay
// would (a game's recording, made by this build, at most the reader's cap); null when it would
// be taken, else the reason.
extern "C" EMSCRIPTEN_KEEPALIVE const char* ruckon_refuse_recording(double size)
{
    namespace file = host::recording_file;
    const double cap = static_cast<double>(file::max_file_bytes);
    if (size > cap)
        return refused("it is " + std::to_string(static_cast<long long>(size)) +
                       " bytes, and a recording is at most " +
                       std::to_string(file::max_file_bytes) + " bytes");
    file::Recording recording;
    const file::Error e = file::parse(uploaded(size, cap), {"ruckon", RUCKON_BUILD}, recording);
    if (e.failed())
        return refused(e.line ? "line " + std::to_string(e.line) + ": " + e.message : e.message);
    return nullptr;
}

int main(int argc, char** argv)
{
    std::vector<host::Program> table(pc::programs().begin(), pc::programs().end());
    table.push_back({"ruckon97", page_main});
    // main() has long returned to the browser by the time the PC ends, from inside one of its
    // sleeps: only an explicit exit ends the page's program with its code.
    const char* replay = std::getenv("RUCKON_REPLAY");
    if (!replay || !*replay) std::exit(host::start_pc(table, "ruckon97", argc, argv));
    // A recording of the game is watched by the game alone, with the command line DMP gives it
    // for the stored settings: the launch's token and the card's port.
    std::vector<std::string> words = {"ruckon", std::string(protocol::launch_token)};
    std::ifstream cfg("ruckon.cfg", std::ios::binary);
    std::string settings;
    std::getline(cfg, settings);
    if (settings.size() > 1 && std::string_view("2468").find(settings[1]) != std::string_view::npos)
        words.push_back(std::string("-p2") + settings[1] + "0");
    std::vector<char*> args;
    for (std::string& w : words) args.push_back(w.data());
    std::exit(host::start_pc(table, "ruckon", static_cast<int>(args.size()), args.data()));
}
