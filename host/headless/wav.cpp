// The WAV file output: a thread pulls one block every few milliseconds, on the clock, and
// appends it to the file.
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>
#include <utility>
#include <vector>

#include "host/files.h"
#include "host/sound.h"

namespace host {

namespace {

constexpr int block_ms = 10;
// The header's sizes are brought up to date every this many blocks, and at the end.
constexpr long long header_every_blocks = 10;

void put16(std::uint8_t* at, std::uint32_t v)
{
    at[0] = v & 0xFF;
    at[1] = (v >> 8) & 0xFF;
}

void put32(std::uint8_t* at, std::uint32_t v)
{
    put16(at, v & 0xFFFF);
    put16(at + 2, v >> 16);
}

class WavOutput final : public SoundOutput {
public:
    WavOutput(const SoundFormat& format, SoundSource source, int fd, std::string path)
        : format_(format), source_(std::move(source)), fd_(fd), path_(std::move(path))
    {
        write_header();
        thread_ = std::thread([this] { run(); });
    }

    ~WavOutput() override { close(); }

    void close() override
    {
        if (!thread_.joinable()) return;
        stopping_ = true;
        thread_.join();
        write_header();
        // Whole under its name, or not there at all.
        std::string why;
        if (failed_) {
            host::files::discard_output(fd_);
            failure_ = "cannot write " + path_ + ": a write failed (a full disk?)";
        } else if (!host::files::finish_output(fd_, why)) {
            failure_ = "cannot write " + path_ + ": " + why;
        }
    }

    std::string failure() const override { return failure_; }

private:
    void write_header()
    {
        const std::uint32_t rate = static_cast<std::uint32_t>(format_.rate_hz);
        const std::uint32_t channels = static_cast<std::uint32_t>(format_.channels);
        std::uint8_t h[44] = {};
        std::memcpy(h, "RIFF", 4);
        put32(h + 4, 36 + data_bytes_);
        std::memcpy(h + 8, "WAVEfmt ", 8);
        put32(h + 16, 16);
        put16(h + 20, 1);  // PCM
        put16(h + 22, channels);
        put32(h + 24, rate);
        put32(h + 28, rate * channels * 2);
        put16(h + 32, channels * 2);
        put16(h + 34, 16);
        std::memcpy(h + 36, "data", 4);
        put32(h + 40, data_bytes_);
        if (::pwrite(fd_, h, sizeof h, 0) != static_cast<ssize_t>(sizeof h)) failed_ = true;
    }

    // Each block is rendered when the frames before it have had their time, counted in
    // frames so that the file keeps the real pace at any rate.
    void run()
    {
        using clock = std::chrono::steady_clock;
        const int rate = format_.rate_hz;
        const int frames = rate * block_ms / 1000;
        std::vector<std::int16_t> block(static_cast<std::size_t>(frames) *
                                        static_cast<std::size_t>(format_.channels));
        const auto start = clock::now();
        for (long long done = 0, blocks = 1; !stopping_ && !failed_; done += frames, ++blocks) {
            std::this_thread::sleep_until(start +
                                          std::chrono::nanoseconds(done * 1'000'000'000LL / rate));
            source_(block.data(), frames);
            const std::size_t bytes = block.size() * sizeof(std::int16_t);
            if (::pwrite(fd_, block.data(), bytes, 44 + data_bytes_) !=
                static_cast<ssize_t>(bytes)) {
                failed_ = true;
                break;
            }
            data_bytes_ += static_cast<std::uint32_t>(bytes);
            if (blocks % header_every_blocks == 0) write_header();
        }
    }

    SoundFormat format_;
    SoundSource source_;
    int fd_;
    std::string path_;
    std::string failure_;
    std::uint32_t data_bytes_ = 0;
    std::atomic<bool> stopping_{false};
    bool failed_ = false;
    std::thread thread_;
};

}  // namespace

std::unique_ptr<SoundOutput> open_wav_file(const std::string& path, const SoundFormat& format,
                                           SoundSource source, std::string& error)
{
    std::string why;
    const int fd = host::files::begin_output(path, why);
    if (fd < 0) {
        error = "cannot write " + path + ": " + why;
        return nullptr;
    }
    return std::make_unique<WavOutput>(format, std::move(source), fd, path);
}

}  // namespace host
