// The time of day and the end of a program.
#include <memory>
#include <vector>

#include "host/held_output.h"
#include "host/host.h"
#include "host/program.h"
#include "host/timing.h"
#include "runtime/dos.h"

namespace dos {

Time time_of_day()
{
    // Counted in hundredths since midnight and wrapped at one day, so the hour stays within 0 to
    // 23; 4,530,125 comes out as 12:35:01.25.
    const auto hundredths = static_cast<std::uint32_t>(host::time_of_day_s() * 100.0) % 8'640'000u;
    return {static_cast<std::uint16_t>(hundredths / 360'000),
            static_cast<std::uint16_t>(hundredths / 6'000 % 60),
            static_cast<std::uint16_t>(hundredths / 100 % 60),
            static_cast<std::uint16_t>(hundredths % 100)};
}

void exit(int code)
{
    host::exit_program(code);
}

// The template in dos.h supplies a matching new and delete for T, so the object can pass through
// here as void*.
void* program_data(const std::type_info& type, void* (*make)(), void (*destroy)(void*))
{
    return host::detail::program_local(type, make, destroy);
}

}  // namespace dos

namespace dos {

namespace {

// The runtime's outputs as the machine holds them.
struct HeldAdapter final : host::HeldOutput {
    dos::HeldOutput* of = nullptr;
    void hold(bool on) override { of->hold(on); }
    std::uint64_t mark() const override { return of->mark(); }
    void back_to(std::uint64_t m) override { of->back_to(m); }
    void release_to(std::uint64_t m) override { of->release_to(m); }
};

// Never destroyed: an output may leave at the process's exit, after the statics are gone.
std::vector<std::unique_ptr<HeldAdapter>>& adapters()
{
    static auto* a = new std::vector<std::unique_ptr<HeldAdapter>>;
    return *a;
}

}  // namespace

void add_held_output(HeldOutput* o)
{
    auto a = std::make_unique<HeldAdapter>();
    a->of = o;
    host::add_held_output(a.get());
    adapters().push_back(std::move(a));
}

void remove_held_output(HeldOutput* o)
{
    auto& all = adapters();
    for (auto at = all.begin(); at != all.end(); ++at)
        if ((*at)->of == o) {
            host::remove_held_output(at->get());
            all.erase(at);
            return;
        }
}

}  // namespace dos
