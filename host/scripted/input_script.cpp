// Parsing the input script of a run on the virtual clock.
#include "input_script.h"

#include "host/cp437.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <sstream>

namespace host {

namespace {

// Succeeds only when the whole word is a number within min..max; on failure `value` keeps what it
// had. A word is hex only with at least one character after 0x, so a bare "0x" goes to the decimal
// reading, stops at the x and is refused.
bool parse_int(const std::string& word, long long min, long long max, long long& value)
{
    if (word.empty()) return false;
    const bool hex = word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X');
    const char* start = word.c_str() + (hex ? 2 : 0);
    // strtoll would take a sign by itself, so the signs are sorted out first: a plus is refused
    // everywhere and a minus passes only before a decimal number, as in "-5" for a mouse position.
    if (*start == '\0' || *start == '-' || *start == '+') {
        if (hex || *start != '-') return false;
    }
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it on success, so an old value left here
    // would make a good number look out of range.
    errno = 0;
    const long long v = std::strtoll(start, &end, hex ? 16 : 10);
    if (errno != 0 || *end != '\0' || v < min || v > max) return false;
    value = v;
    return true;
}

// A note after an event starts with a # that follows a blank; it and the blanks before it are
// dropped, so "a#b" is still typed whole.
std::string without_note(const std::string& body)
{
    // Each # is tried in turn until one follows a blank. In "5 type a#b # x" the first is passed
    // over and the second cuts the line to "5 type a#b".
    for (std::size_t at = body.find('#'); at != std::string::npos; at = body.find('#', at + 1)) {
        if (at == 0 || (body[at - 1] != ' ' && body[at - 1] != '\t')) continue;
        const std::size_t end = body.find_last_not_of(" \t", at - 1);
        return end == std::string::npos ? std::string() : body.substr(0, end + 1);
    }
    return body;
}

std::vector<std::string> split_words(const std::string& line)
{
    std::vector<std::string> words;
    std::istringstream in(line);
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

// A shot's name is one plain file name: no folders, nothing hidden.
bool valid_shot_name(const std::string& name)
{
    if (name.empty() || name[0] == '.') return false;
    // The cast matters: isalnum is undefined for a negative char, which a byte above 127 may be.
    for (char c : name)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.'))
            return false;
    return true;
}

// Fills `ev` from a line already rid of its program prefix and note. An empty return means
// success; otherwise it is the message, and `ev` may be half filled, so the caller must drop it.
std::string parse_event(const std::string& body, ScriptEvent& ev)
{
    std::vector<std::string> words = split_words(body);
    if (words.size() < 2) return "expected a time and an event";
    long long t = 0;
    // The ceiling of 2^40 ms leaves room for the run to multiply the time by 1,000,000 into
    // nanoseconds: about 1.1e18, within 64 signed bits.
    if (!parse_int(words[0], 0, 1LL << 40, t)) return "bad time '" + words[0] + "'";
    ev.time_ms = t;
    const std::string& what = words[1];
    if (what == "key") {
        long long code = 0;
        if (words.size() != 4) return "key takes CODE and down or up";
        // 127 is the highest make code, as the port shows a release as the code + 128, which must
        // still fit a byte.
        if (!parse_int(words[2], 1, 127, code)) return "bad key code '" + words[2] + "'";
        if (words[3] != "down" && words[3] != "up") return "key must be down or up";
        ev.kind = ScriptEvent::Kind::key;
        ev.code = static_cast<int>(code);
        ev.down = words[3] == "down";
        return {};
    }
    if (what == "keystroke") {
        long long chr = 0, code = 0;
        if (words.size() != 4 || !parse_int(words[2], 0, 255, chr) ||
            !parse_int(words[3], 0, 127, code))
            return "keystroke takes a character 0-255 and a key code 0-127";
        ev.kind = ScriptEvent::Kind::keystroke;
        ev.code = static_cast<int>(code);
        ev.y = static_cast<int>(chr);
        return {};
    }
    if (what == "type") {
        // The text is the rest of the line after the single blank that follows "type".
        const std::size_t at = body.find("type") + 4;
        // The first "type" in the body is the event's own word, since the time before it has
        // parsed as a number. In "5 type hi" it is found at 2, so `at` is 6, the blank, and the
        // text starts at 7. Further blanks belong to the text.
        if (at >= body.size()) return "type needs text";
        ev.kind = ScriptEvent::Kind::type;
        ev.text = body.substr(at + 1);
        std::u32string decoded;
        // Decoded only to report bad text with its line number; the event keeps the UTF-8, which
        // type_text decodes again when it fires.
        if (!decode_utf8(ev.text, decoded)) return "type text is not UTF-8";
        return {};
    }
    if (what == "mouse") {
        long long x = 0, y = 0;
        if (words.size() != 4 || !parse_int(words[2], -32768, 32767, x) ||
            !parse_int(words[3], -32768, 32767, y))
            return "mouse takes X and Y";
        ev.kind = ScriptEvent::Kind::mouse;
        ev.code = static_cast<int>(x);
        ev.y = static_cast<int>(y);
        return {};
    }
    if (what == "button") {
        if (words.size() != 4 || (words[2] != "left" && words[2] != "right") ||
            (words[3] != "down" && words[3] != "up"))
            return "button takes left or right, and down or up";
        ev.kind = ScriptEvent::Kind::button;
        ev.code = words[2] == "left" ? 0 : 1;
        ev.down = words[3] == "down";
        return {};
    }
    if (what == "shot") {
        if (words.size() != 3 || !valid_shot_name(words[2]))
            return "shot takes one plain file name";
        ev.kind = ScriptEvent::Kind::shot;
        ev.text = words[2];
        return {};
    }
    if (what == "close") {
        if (words.size() != 2) return "close takes nothing";
        ev.kind = ScriptEvent::Kind::close;
        return {};
    }
    return "unknown event '" + what + "'";
}

}  // namespace

// All or nothing: the first bad line empties the events and sets the error. Events keep the file's
// order and are not sorted by time.
ScriptResult parse_script(const std::string& text, const std::string& name,
                          const std::string& program)
{
    ScriptResult result;
    std::istringstream in(text);
    std::string line;
    // Blank lines and notes are counted too, so the number in an error is the one an editor shows.
    for (int number = 1; std::getline(in, line); ++number) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '#') continue;
        std::string body = line.substr(first);
        // "ruckon: 100 key 1 down" is for ruckon alone.
        std::string only_for;
        const std::size_t space = body.find_first_of(" \t");
        const std::string head = body.substr(0, space);
        // A lone ":" is no prefix and is left to fail as a time. With nothing after the prefix the
        // body becomes empty, which parse_event refuses.
        if (head.size() > 1 && head.back() == ':') {
            only_for = head.substr(0, head.size() - 1);
            const std::size_t rest = body.find_first_not_of(" \t", space);
            body = rest == std::string::npos ? std::string() : body.substr(rest);
        }
        ScriptEvent ev;
        ev.line = number;
        // Parsed before the program's name is compared, so a mistake in a line meant for another
        // program also fails the script.
        const std::string problem = parse_event(without_note(body), ev);
        if (!problem.empty()) {
            result.error = name + ":" + std::to_string(number) + ": " + problem;
            result.events.clear();
            return result;
        }
        if (only_for.empty() || only_for == program) result.events.push_back(ev);
    }
    return result;
}

}  // namespace host
