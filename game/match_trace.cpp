// The match trace: when the host's trace setting names a file, one line per match start, frame pass
// and match end is appended to it. Unset, it costs one pointer test a pass.
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "match_state.h"
#include "runtime/dos.h"

namespace {

void warn(const char* what, const char* detail)
{
    std::fprintf(stderr, "ruckon: %s%s\n", what, detail);
}

const char* trace_path()
{
    const std::string& path = Kit_TraceFile();
    return path.empty() ? nullptr : path.c_str();
}

}  // namespace

void Match::trace_open()
{
    const char* path = trace_path();
    if (!path) return;
    trace = dos::append_to(path);
    if (!trace) warn("cannot open the trace file: ", std::strerror(errno));
}

void Match::trace_match()
{
    if (!trace) return;
    char line[128];
    const int n = std::snprintf(line, sizeof line,
                                "match cpu=%d tan=%d skill=%d skillsp=%d ks=%d levtim=%d\n", cpu,
                                tan, skill, skillsp, ks, levtim);
    trace_write(line, n);
}

void Match::trace_pass()
{
    char line[640];
    const int n = std::snprintf(
        line, sizeof line,
        "pass n=%lld level=%d tim=%d hr=%d ch=%d mouse=%d bm=%d bmm=%d ran=%d bx=%.17g by=%.17g "
        "bxx=%.17g "
        "byy=%.17g rbx=%d rby=%d obx=%d oby=%d p1y=%d p2y=%d p1yy=%.17g p2yy=%.17g p1s=%.17g "
        "p2s=%.17g "
        "m1y=%d m2y=%d sc1=%ld sc2=%ld endlevel=%d win=%d gameover=%d endprog=%d terminat=%d\n",
        static_cast<long long>(passes), level, tim, hr, ch, mouse, bm, bmm, ran, bx, by, bxx, byy,
        rbx, rby, obx, oby, p1y, p2y, p1yy, p2yy, p1s, p2s, m1y, m2y, static_cast<long>(sc1),
        static_cast<long>(sc2), endlevel, win, gameover, endprog, terminat);
    trace_write(line, n);
}

void Match::trace_end()
{
    if (!trace) return;
    char line[96];
    const int n = std::snprintf(line, sizeof line, "end sc1=%ld sc2=%ld terminat=%d\n",
                                static_cast<long>(sc1), static_cast<long>(sc2), terminat);
    trace_write(line, n);
    if (trace && std::fclose(trace) != 0) warn("cannot write the trace file", "");
    trace = nullptr;
}

// A failed write ends the trace with one warning; the match plays on.
void Match::trace_write(const char* line, int length)
{
    if (!trace) return;
    if (length > 0 && std::fwrite(line, 1, static_cast<std::size_t>(length), trace) ==
                          static_cast<std::size_t>(length))
        return;
    warn("cannot write the trace file", "");
    std::fclose(trace);
    trace = nullptr;
}
