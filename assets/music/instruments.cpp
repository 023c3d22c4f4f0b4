// Synthesis of the tune's instruments into 8-bit samples. Everything is computed from fixed
// seeds and formulas, so every build produces the same bytes.
#include "instruments.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace instruments {

namespace {

constexpr double pi = 3.14159265358979323846;
constexpr double middle_c_hz = 261.6255653;
// Drums sound at their natural pitch on C-4 at this rate.
constexpr std::uint32_t drum_rate_hz = 22050;

// A small deterministic noise source (xorshift), -1..1.
class Noise {
public:
    double next()
    {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return static_cast<double>(state_) / 2147483648.0 - 1.0;
    }

private:
    std::uint32_t state_ = 0x1997BA11u;
};

// One-pole filters, for shaping noise.
struct LowPass {
    double k, y = 0;
    double operator()(double x) { return y += k * (x - y); }
};
struct HighPass {
    LowPass low;
    double operator()(double x) { return x - low(x); }
};

// Scales the wave to the 8-bit range, peak 126, rounding to nearest.
std::vector<std::int8_t> quantise(const std::vector<double>& wave)
{
    double peak = 1e-9;
    for (double v : wave) peak = std::max(peak, std::abs(v));
    std::vector<std::int8_t> out(wave.size());
    for (std::size_t i = 0; i < wave.size(); ++i)
        out[i] = static_cast<std::int8_t>(std::lround(wave[i] / peak * 126.0));
    return out;
}

// A one-shot sound of `seconds` at the drum rate; its last 5 ms fade to silence.
std::vector<double> one_shot(double seconds, const std::function<double(double)>& at_time)
{
    const std::size_t count = static_cast<std::size_t>(seconds * drum_rate_hz);
    const std::size_t fade = drum_rate_hz / 200;
    std::vector<double> wave(count);
    for (std::size_t i = 0; i < count; ++i) {
        double v = at_time(static_cast<double>(i) / drum_rate_hz);
        if (i + fade > count) v *= static_cast<double>(count - i) / fade;
        wave[i] = v;
    }
    return wave;
}

s3m::Sample drum(const char* name, const char* file, std::vector<double> wave, std::uint8_t volume)
{
    s3m::Sample s;
    s.name = name;
    s.filename = file;
    s.data = quantise(wave);
    s.volume = volume;
    s.c2spd = drum_rate_hz;
    return s;
}

// A sine whose frequency glides from `start_hz` toward `end_hz`; phase is accumulated so the
// glide has no steps.
class Sweep {
public:
    Sweep(double start_hz, double end_hz, double glide_s)
        : start_(start_hz), end_(end_hz), glide_(glide_s)
    {
    }
    double next(double t)
    {
        const double hz = end_ + (start_ - end_) * std::exp(-t / glide_);
        phase_ += 2 * pi * hz / drum_rate_hz;
        return std::sin(phase_);
    }

private:
    double start_, end_, glide_, phase_ = 0;
};

// A tonal sample: `cycle` samples per period of the note, so c2spd = middle C x cycle.
s3m::Sample tonal(const char* name, const char* file, std::vector<double> wave,
                  std::size_t loop_begin, std::size_t cycle, std::uint8_t volume)
{
    s3m::Sample s;
    s.name = name;
    s.filename = file;
    s.data = quantise(wave);
    s.looped = true;
    s.loop_begin = static_cast<std::uint32_t>(loop_begin);
    s.loop_end = static_cast<std::uint32_t>(wave.size());
    s.volume = volume;
    s.c2spd = static_cast<std::uint32_t>(std::lround(middle_c_hz * static_cast<double>(cycle)));
    return s;
}

// A gentle low-pass over harmonic k, cutting in around harmonic `cutoff`.
double tilt(double k, double cutoff)
{
    const double r = k / cutoff;
    return 1.0 / (1.0 + r * r * r * r);
}

// A band-limited sawtooth of `cycles` periods over `length` samples, at sample position i.
double saw(std::size_t i, double cycles, std::size_t length, int harmonics, double cutoff)
{
    double v = 0;
    const double w = 2 * pi * cycles * static_cast<double>(i) / static_cast<double>(length);
    for (int k = 1; k <= harmonics; ++k) v += std::sin(k * w) / k * tilt(k, cutoff);
    return v;
}

double square(std::size_t i, double cycles, std::size_t length, int harmonics, double cutoff)
{
    double v = 0;
    const double w = 2 * pi * cycles * static_cast<double>(i) / static_cast<double>(length);
    for (int k = 1; k <= harmonics; k += 2) v += std::sin(k * w) / k * tilt(k, cutoff);
    return v;
}

}  // namespace

s3m::Sample kick()
{
    Sweep body(160, 48, 0.028);
    Noise noise;
    LowPass click{0.5};
    return drum("Kick", "KICK.RAW",
                one_shot(0.38,
                         [&](double t) {
                             const double attack = std::min(1.0, t / 0.0015);
                             const double thump = body.next(t) * std::exp(-t / 0.16) * attack;
                             const double tick = click(noise.next()) * std::exp(-t / 0.004) * 0.35;
                             return std::tanh(1.6 * (thump + tick));
                         }),
                64);
}

s3m::Sample snare()
{
    Sweep tone(240, 185, 0.04);
    Noise noise;
    LowPass soften{0.55};
    HighPass thin{{0.08}};
    return drum("Snare", "SNARE.RAW",
                one_shot(0.26,
                         [&](double t) {
                             const double attack = std::min(1.0, t / 0.001);
                             const double body = tone.next(t) * std::exp(-t / 0.045) * 0.55;
                             const double rattle =
                                 thin(soften(noise.next())) *
                                 (std::exp(-t / 0.055) * 0.8 + std::exp(-t / 0.14) * 0.25);
                             return (body + rattle) * attack;
                         }),
                64);
}

s3m::Sample closed_hat()
{
    Noise noise;
    HighPass bright{{0.55}};
    return drum("Closed hat", "HATC.RAW",
                one_shot(0.07,
                         [&](double t) {
                             return bright(noise.next()) * std::exp(-t / 0.014) *
                                    std::min(1.0, t / 0.0005);
                         }),
                64);
}

s3m::Sample open_hat()
{
    Noise noise;
    HighPass bright{{0.5}};
    return drum("Open hat", "HATO.RAW",
                one_shot(0.36,
                         [&](double t) {
                             return bright(noise.next()) * std::exp(-t / 0.09) *
                                    std::min(1.0, t / 0.0005);
                         }),
                64);
}

s3m::Sample crash()
{
    Noise noise;
    HighPass bright{{0.35}};
    LowPass air{0.7};
    return drum("Crash", "CRASH.RAW",
                one_shot(1.4,
                         [&](double t) {
                             const double shimmer = 1.0 + 0.25 * std::sin(2 * pi * 7.0 * t);
                             return air(bright(noise.next())) * std::exp(-t / 0.42) * shimmer *
                                    std::min(1.0, t / 0.002);
                         }),
                64);
}

s3m::Sample tom()
{
    Sweep body(190, 120, 0.06);
    return drum("Tom", "TOM.RAW",
                one_shot(0.42,
                         [&](double t) {
                             return std::tanh(1.3 * body.next(t) * std::exp(-t / 0.15) *
                                              std::min(1.0, t / 0.001));
                         }),
                64);
}

// A plucked, filtered sawtooth: 24 periods in which the brightness and level fall, then one
// steady period that loops. The tone changes smoothly, so there is no step into the loop.
s3m::Sample bass()
{
    constexpr std::size_t cycle = 128, pluck_cycles = 24;
    std::vector<double> wave((pluck_cycles + 1) * cycle);
    for (std::size_t i = 0; i < wave.size(); ++i) {
        const double t = std::min(1.0, static_cast<double>(i) / (pluck_cycles * cycle));
        const double cutoff = 4.0 + 18.0 * std::pow(1.0 - t, 2.0);
        const double level = 0.72 + 0.28 * std::pow(1.0 - t, 2.0);
        const double sub = 0.45 * std::sin(2 * pi * static_cast<double>(i) / cycle);
        wave[i] = level * (saw(i, 1, cycle, 40, cutoff) + sub);
    }
    return tonal("Bass", "BASS.RAW", wave, pluck_cycles * cycle, cycle, 64);
}

// Three saws detuned by a period each over a 128-period loop (about 14 cents): a slow chorus.
// The first loop's length swells in, the second loops.
s3m::Sample pad()
{
    constexpr std::size_t cycle = 128, loop = cycle * 128;
    std::vector<double> wave(2 * loop);
    for (std::size_t i = 0; i < wave.size(); ++i) {
        const double voices =
            saw(i, 127, loop, 12, 5.0) + saw(i, 128, loop, 12, 5.0) + saw(i, 129, loop, 12, 5.0);
        const double sub = 0.5 * std::sin(2 * pi * 64.0 * static_cast<double>(i) / loop);
        const double swell =
            i < loop ? 0.5 - 0.5 * std::cos(pi * static_cast<double>(i) / loop) : 1.0;
        wave[i] = swell * (voices + sub);
    }
    return tonal("Pad", "PAD.RAW", wave, loop, cycle, 64);
}

// A hollow square with a sawtooth one period sharper over 64 periods: a slowly beating lead.
s3m::Sample lead()
{
    constexpr std::size_t cycle = 64, loop = cycle * 64;
    std::vector<double> wave(loop);
    for (std::size_t i = 0; i < loop; ++i)
        wave[i] = 0.6 * square(i, 64, loop, 15, 9.0) + 0.4 * saw(i, 65, loop, 15, 9.0);
    return tonal("Lead", "LEAD.RAW", wave, 0, cycle, 64);
}

s3m::Sample chip()
{
    constexpr std::size_t cycle = 64;
    std::vector<double> wave(cycle * 4);
    for (std::size_t i = 0; i < wave.size(); ++i) wave[i] = square(i, 4, wave.size(), 13, 11.0);
    return tonal("Chip arpeggio", "CHIP.RAW", wave, 0, cycle, 64);
}

}  // namespace instruments
