// What the two machines compare at connect, and the game folder's files as the host sends them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "digests.h"
#include "file_io.h"
#include "host/settings.h"

namespace {

using testing_support::write_file;

// A setting given for the length of a test, read as the host reads it.
class Given {
public:
    // Keeps the pointer and not a copy of the name, so the name must outlive the object; the
    // string literals passed below do.
    Given(const char* name, const char* value) : name_(name)
    {
        setenv(name, value, 1);
        // The environment alone changes nothing until the settings are read from it again, so each
        // change is followed by a read.
        host::settings::read();
    }
    // Removes the variable and reads again, so the next block is compared with base under the
    // defaults once more.
    ~Given()
    {
        unsetenv(name_);
        host::settings::read();
    }
    // A copy would unset the variable at its own end while the first object still stood for it.
    Given(const Given&) = delete;
    Given& operator=(const Given&) = delete;

private:
    const char* name_;
};

TEST(Digests, EachPartChangesWithWhatItDependsOnAlone)
{
    // A list left in the working folder would give music a digest and break the zero expected of
    // base.
    unlink("ruckon.cfg");
    const net::Digests base = net::machine_digests("ruckon", true);
    EXPECT_EQ(base.music, 0u) << "no music list";

    // The program's name goes into build alone; the flag passed as the second argument goes into
    // settings alone.
    const net::Digests other_program = net::machine_digests("setup", true);
    EXPECT_NE(other_program.build, base.build);
    EXPECT_EQ(other_program.settings, base.settings);

    const net::Digests no_pointer = net::machine_digests("ruckon", false);
    EXPECT_EQ(no_pointer.build, base.build);
    EXPECT_NE(no_pointer.settings, base.settings);

    {
        // The braces end this setting before the next one is given, so each digest differs from
        // base by one variable at most.
        const Given heap("RUCKON_HEAP", "1000");
        const net::Digests d = net::machine_digests("ruckon", true);
        EXPECT_NE(d.settings, base.settings) << "a setting that travels with a recording";
        EXPECT_EQ(d.build, base.build);
    }
    {
        const Given lockstep("RUCKON_NET_MODE", "lockstep");
        EXPECT_NE(net::machine_digests("ruckon", true).settings, base.settings)
            << "the other way of keeping step";
    }
    {
        const Given rollback("RUCKON_NET_MODE", "rollback");
        EXPECT_EQ(net::machine_digests("ruckon", true), base) << "the default named";
    }
    {
        const Given verbose("RUCKON_VERBOSE", "1");
        EXPECT_EQ(net::machine_digests("ruckon", true), base) << "a setting of this machine's own";
    }

    // Three states are told apart: no file gives 0, an empty file some other number, and a file
    // with a line in it a third.
    write_file("ruckon.cfg", "");
    const std::uint64_t empty = net::machine_digests("ruckon", true).music;
    write_file("ruckon.cfg", "music = intro.mod\n");
    const std::uint64_t listed = net::machine_digests("ruckon", true).music;
    unlink("ruckon.cfg");
    EXPECT_NE(empty, 0u) << "an empty list is not a missing one";
    EXPECT_NE(listed, empty);
    // With the file gone the whole of base comes back, so the list is looked at on each call and
    // not remembered.
    EXPECT_EQ(net::machine_digests("ruckon", true), base);
}

TEST(Digests, AFolderFileIsReadWholeOrShowsItIsLonger)
{
    EXPECT_FALSE(net::folder_file("nosuch.dat", 100).has_value());

    const std::string table(200, 'x');
    write_file(net::scores_file, table);
    // The limit equals the file's length: at exactly 200 bytes the file still comes back whole.
    EXPECT_EQ(net::folder_file("HISCORES.DAT", 200), table) << "found as the game finds it";

    const std::string longer(10'000, 'y');
    write_file(net::scores_file, longer);
    const auto read = net::folder_file(net::scores_file, 1024);
    ASSERT_TRUE(read.has_value());
    // A size above the limit is how a caller learns that the file is too long: 10,000 bytes
    // against 1024. How far past the limit the read goes is left open, so the contents are
    // compared as a prefix of whatever length came.
    EXPECT_GT(read->size(), 1024u);
    EXPECT_EQ(*read, longer.substr(0, read->size()));
    unlink(net::scores_file);
}

}  // namespace
