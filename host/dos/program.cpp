// The programs of the PC: the program table, EXEC through the host's command interpreter, and
// what each running program owns.
#include "host/program.h"

#include <sys/stat.h>

#include <cctype>
#include <csignal>
#include <cstdio>
#include <memory>

#include "host/files.h"
#include "host/frontend.h"
#include "host/messages.h"
#include "host/timing.h"
#include "program_frame.h"

namespace host {

namespace {

// Runs programs as nested calls inside one process and keeps a stack of frames, one for each
// running program, above a bottom frame for the process itself. Both start_pc and exec end in
// run_program, which pushes a frame, calls the program's main, catches a ProgramExit thrown from
// deeper down, tells the observers and pops the frame. The top frame is the current program, so
// program-local objects and retrace hooks attach to it and go with it. With the bottom frame
// counted, two frames mean the first program is running and three mean it has a child.
struct Programs {
    ProgramTable table;
    int last_signal = 0;  // the stop signal that ended the program that ended last, or 0
    // Never empty: the first frame stands for the process until start_pc runs a program.
    std::vector<std::unique_ptr<ProgramFrame>> frames;
    Programs() { reset(); }
    void reset()
    {
        frames.clear();
        frames.push_back(std::make_unique<ProgramFrame>());
        frames.back()->name = "ruckon";
    }
};

Programs& programs()
{
    static Programs p;
    return p;
}

bool same_name(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// The program's file in the current folder or the installed one, found regardless of case.
bool program_file_exists(const std::string& word)
{
    // INTRO is tried as INTRO and then as INTRO.exe; a folder of that name does not count.
    for (const std::string& name : {word, word + ".exe"}) {
        struct stat st {};
        if (stat(files::resolve(name).c_str(), &st) == 0 && S_ISREG(st.st_mode)) return true;
    }
    return false;
}

int run_program(const Program& program, const std::string& word,
                const std::vector<std::string>& args)
{
    Programs& ps = programs();
    auto frame = std::make_unique<ProgramFrame>();
    frame->name = program.name;
    // Runs before the push, so current_program() is still the parent while observers put its state
    // aside.
    for (const ProgramEvents& e : program_observers())
        if (e.entering) e.entering();
    ps.frames.push_back(std::move(frame));

    // argv points into these strings, so `words` must not change once the pointers are taken.
    std::vector<std::string> words{word};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);

    int code = 0;
    try {
        code = program.main(static_cast<int>(words.size()), argv.data());
    } catch (const ProgramExit& end) {
        code = end.code;
    }
    std::fflush(stdout);
    std::fflush(stderr);

    // Children have popped their own frames by now, so the top one is this program's again.
    ProgramFrame& ended = *ps.frames.back();
    if (ended.booted) {
        for (const ProgramEvents& e : program_observers())
            if (e.ended) e.ended(code);
        frontend().program_ended();
    }
    // Kept outside the frame, which is about to go. A parent ends after its child and overwrites
    // the child's value, so start_pc reads the first program's.
    ps.last_signal = ended.by_signal;
    // The PC's end is still the first program's: its name stays for the last messages.
    if (ps.frames.size() == 2) ps.frames.front()->name = ended.name;
    // What the parts above keep for the program goes back to its parent's before the program's
    // own objects are destroyed, as the program ends.
    for (const ProgramEvents& e : program_observers())
        if (e.left) e.left();
    ps.frames.pop_back();
    // Exit codes are one byte: -1 comes back as 255 and 256 as 0. The `ended` observers above got
    // the code uncut.
    return code & 0xFF;
}

// Built on the first call, so an OnProgram object constructed before main() finds the list ready,
// whatever order the files are initialised in.
std::vector<ProgramEvents>& observers()
{
    static std::vector<ProgramEvents> o;
    return o;
}

}  // namespace

OnProgram::OnProgram(const ProgramEvents& events)
{
    observers().push_back(events);
}

const std::vector<ProgramEvents>& program_observers()
{
    return observers();
}

const OnRetrace resident_programs{RetraceStep::resident_programs, run_retrace_hooks};

const Program* find_program(ProgramTable table, std::string_view word)
{
    for (const Program& p : table) {
        const std::string_view dos = p.name;
        if (same_name(word, dos)) return &p;
        const std::size_t dot = dos.rfind('.');
        if (dot != std::string_view::npos && same_name(word, dos.substr(0, dot))) return &p;
    }
    return nullptr;
}

ProgramFrame::~ProgramFrame()
{
    // Last made goes first, as a later object may still use an earlier one.
    for (auto it = locals.rbegin(); it != locals.rend(); ++it) it->destroy(it->object);
}

ProgramFrame& current_program()
{
    return *programs().frames.back();
}

bool in_pc()
{
    return programs().frames.size() > 1;
}

bool outermost_program()
{
    return programs().frames.size() == 2;
}

void reset_programs()
{
    programs().reset();
}

void* detail::program_local(const std::type_info& type, void* (*make)(), Destroy destroy)
{
    ProgramFrame& f = current_program();
    for (const ProgramFrame::Local& l : f.locals)
        if (*l.type == type) return l.object;
    // make() runs before the entry is added: a constructor that asks for another program-local
    // object gets that one listed first, and so destroyed after its own.
    void* object = make();
    f.locals.push_back({&type, object, destroy});
    return object;
}

// The hook belongs to the program running now and goes with its frame; `context` must stay valid
// until then.
void hook_retrace(RetraceHook hook, void* context)
{
    current_program().retrace_hooks.emplace_back(hook, context);
}

void run_retrace_hooks()
{
    // A hook must not start a program or add a hook, as either would change the lists being walked
    // here.
    for (const auto& frame : programs().frames)
        for (const auto& [hook, context] : frame->retrace_hooks) hook(context);
}

// For example, the tail `a "b c"d ""` gives three arguments: `a`, `b cd` and an empty one. Quotes
// join what touches them, and one left open runs to the end of the tail.
std::vector<std::string> split_command_tail(const std::string& tail)
{
    std::vector<std::string> words;
    std::string word;
    bool in_word = false, quoted = false;
    for (char c : tail) {
        if (c == '"') {
            quoted = !quoted;
            // Set by the quote itself, so that "" counts as an argument though it adds no
            // character.
            in_word = true;
        } else if ((c == ' ' || c == '\t') && !quoted) {
            if (in_word) words.push_back(word);
            word.clear();
            in_word = false;
        } else {
            word += c;
            in_word = true;
        }
    }
    if (in_word) words.push_back(word);
    return words;
}

void use_programs(ProgramTable table)
{
    programs().table = table;
}

int exec(const std::string& line)
{
    const std::size_t start = line.find_first_not_of(" \t");
    // A blank line runs nothing and prints nothing.
    if (start == std::string::npos) return bad_command_code;
    const std::size_t end = line.find_first_of(" \t", start);
    const std::string word = line.substr(start, end == std::string::npos ? end : end - start);
    const std::string tail = end == std::string::npos ? "" : line.substr(end);
    // The table holds bare names, so a word with a folder in it is no program of the PC.
    const Program* program = word.find_first_of("/\\") == std::string::npos
                                 ? find_program(programs().table, word)
                                 : nullptr;
    if (!program || !program_file_exists(word)) {
        write_stream(Stream::output, "Bad command or file name\n");
        std::fflush(stdout);
        return bad_command_code;
    }
    return run_program(*program, word, split_command_tail(tail));
}

int start_pc(ProgramTable table, const char* name, int argc, char** argv)
{
    Programs& ps = programs();
    ps.table = table;
    const Program* program = nullptr;
    // Needs the full DOS name, extension included, unlike find_program.
    for (const Program& p : table)
        if (same_name(name, p.name)) program = &p;
    if (!program) return 127;
    install_signal_handlers();
    const std::vector<std::string> args(argv + 1, argv + argc);
    const int code = run_program(*program, argc > 0 ? argv[0] : name, args);
    return end_pc(code, ps.last_signal);
}

}  // namespace host
