// The hall-of-fame file: whatever hiscores.dat holds is read as a table, and that table written
// and read again is the same table, but for the names of eight spaces (an empty line's), which
// the file keeps as a line of eight spaces and reading fills up to nine; from then on the table
// stays as it is.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "padhiscr.h"

namespace {

struct Table {
    std::vector<byte> na = std::vector<byte>(padhiscr::namepnt_bytes);
    std::vector<byte> sc = std::vector<byte>(padhiscr::scrpnt_bytes);
    padhiscr::Hall hall;
    Table()
    {
        hall.na = na.data();
        hall.sc = sc.data();
    }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    char folder[] = "/tmp/hiscores-fuzz-XXXXXX";
    if (!mkdtemp(folder) || chdir(folder) != 0) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FILE* f = std::fopen(padhiscr::hiscores_file, "wb");
    if (!f || std::fwrite(data, 1, size, f) != size || std::fclose(f) != 0) std::abort();
    Table first;
    padhiscr::readfile(first.hall);
    for (int k = 1; k <= padhiscr::entries; ++k)
        if (padhiscr::get_na(first.hall, k).size() == 8)
            padhiscr::set_na(first.hall, k, "         ");
    const std::string text = padhiscr::file_text(first.hall);
    padhiscr::writefile(first.hall);
    for (int round = 0; round < 2; ++round) {
        Table again;
        padhiscr::readfile(again.hall);
        if (padhiscr::file_text(again.hall) != text) std::abort();
        padhiscr::writefile(again.hall);
    }
    return 0;
}
