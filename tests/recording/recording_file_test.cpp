// The recording writer at the most the reader takes: it stops before the file would be refused,
// and what it wrote replays as far as it goes.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>

#include "host/recording_file.h"
#include "temp_dir.h"

namespace {

namespace file = host::recording_file;

// A clock reading that no other equals, so that each takes a line of its own.
file::Reading clock_reading(std::int64_t n)
{
    file::Reading r{file::Kind::clock};
    r.seconds = static_cast<double>(n) / 1024.0;
    r.frame = n / 8;
    r.ns = n * 1000;
    return r;
}

std::uint64_t size_of(const std::string& path)
{
    struct stat st {};
    EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
    return static_cast<std::uint64_t>(st.st_size);
}

TEST(RecordingWriter, StopsBeforeTheReadersCapAndStaysReadable)
{
    const testing_support::TempDir dir;
    const std::string path = dir.file("long.rec");
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    file::Writer w;
    ASSERT_FALSE(w.open(fd, {"ruckon", "test", {}}).failed());
    std::int64_t added = 0, kept = 0;
    while (!w.full()) {
        ASSERT_LT(added, std::int64_t{4} << 20) << "the writer never stopped";
        kept = added;
        for (int i = 0; i < 1000; ++i) w.add(clock_reading(added++));
        ASSERT_FALSE(w.flush().failed());
    }
    // Readings after the cap are dropped, and the end never comes.
    for (int i = 0; i < 10; ++i) w.add(clock_reading(added++));
    ASSERT_FALSE(w.flush().failed());
    ASSERT_FALSE(w.finish(added, added * 1000, 0).failed());

    const std::uint64_t bytes = size_of(path);
    EXPECT_LE(bytes, file::max_file_bytes);
    EXPECT_GT(bytes, file::max_file_bytes - (1u << 16)) << "stopped long before the cap";
    EXPECT_EQ(bytes, w.written());
    file::Recording read;
    const file::Error e = file::load(path, {"ruckon", "test"}, read);
    ASSERT_FALSE(e.failed()) << e.line << ": " << e.message;
    EXPECT_FALSE(read.whole);
    EXPECT_EQ(read.damage, "it has no end line");
    // Every batch before the one that did not fit, in order.
    ASSERT_EQ(read.total, kept);
    EXPECT_EQ(read.readings.back().seconds, clock_reading(kept - 1).seconds);
}

// A recording that ends just below the cap still has room for its end and check lines.
TEST(RecordingWriter, EndsWholeRightUnderTheCap)
{
    const testing_support::TempDir dir;
    // Readings from `from` on, a flush after each `batch`, until `to` or the writer is full:
    // where it stopped.
    const auto write = [](file::Writer& w, std::int64_t from, std::int64_t to, int batch) {
        std::int64_t n = from;
        while (n < to && !w.full()) {
            for (int i = 0; i < batch; ++i) w.add(clock_reading(n + i));
            EXPECT_FALSE(w.flush().failed());
            if (!w.full()) n += batch;
        }
        return n;
    };
    const auto opened = [&](file::Writer& w, const std::string& name) {
        const int fd = open(dir.file(name).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_FALSE(w.open(fd, {"ruckon", "test", {}}).failed());
    };
    // How many readings fit: in thousands, then one by one.
    std::int64_t thousands = 0, fits = 0;
    {
        file::Writer probe;
        opened(probe, "probe.rec");
        thousands = write(probe, 0, INT64_MAX, 1000);
        probe.abandon();
        opened(probe, "probe.rec");
        write(probe, 0, thousands, 1000);
        fits = write(probe, thousands, INT64_MAX, 1);
        probe.abandon();
    }
    file::Writer w;
    opened(w, "near.rec");
    write(w, 0, thousands, 1000);
    write(w, thousands, fits, 1);
    ASSERT_FALSE(w.full());
    ASSERT_FALSE(w.finish(fits, fits * 1000, 3).failed());
    EXPECT_LE(size_of(dir.file("near.rec")), file::max_file_bytes);
    file::Recording read;
    const file::Error e = file::load(dir.file("near.rec"), {"ruckon", "test"}, read);
    ASSERT_FALSE(e.failed()) << e.line << ": " << e.message;
    EXPECT_TRUE(read.whole) << read.damage;
    EXPECT_EQ(read.total, fits);
    EXPECT_EQ(read.exit_code, 3);
}

}  // namespace
