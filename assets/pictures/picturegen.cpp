// Build tool: writes the game's four picture files into the game directory.
#include <cstdio>
#include <fstream>
#include <string>

#include "pictures.h"

namespace {

// Opening empties the old file. A failed open leaves the stream in its failed state and the write
// then does nothing, so the one test at the end answers for both.
bool write_file(const std::string& path, const pictures::Picture& pic)
{
    const std::vector<std::uint8_t> bytes = pic.bytes();
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: picturegen GAME_DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    const pictures::Picture field = pictures::make_field();
    // The field is made once because the sprites borrow its palette and some of its pixels. The
    // first failure stops the chain and leaves the files already written in place.
    const bool ok = write_file(dir + "/ruckon.qbm", field) &&
                    write_file(dir + "/sprites.qbm", pictures::make_sprites(field)) &&
                    write_file(dir + "/credits.qbm", pictures::make_credits()) &&
                    write_file(dir + "/hall.qbm", pictures::make_hall());
    if (!ok) {
        std::fprintf(stderr, "picturegen: cannot write the pictures into %s\n", dir.c_str());
        return 1;
    }
    return 0;
}
