// The hall-of-fame file: whatever hiscores.dat holds is read as a table, and that table written
// and read again is the same table, but for the names of eight spaces (an empty line's), which
// the file keeps as a line of eight spaces and reading fills up to nine; from then on the table
// stays as it is. The file's bytes are read from memory, as the table's reader reads them.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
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

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Table first;
    padhiscr::read_text(first.hall, std::string_view(reinterpret_cast<const char*>(data), size));
    for (int k = 1; k <= padhiscr::entries; ++k)
        if (padhiscr::get_na(first.hall, k).size() == 8)
            padhiscr::set_na(first.hall, k, "         ");
    const std::string text = padhiscr::file_text(first.hall);
    std::string written = text;
    for (int round = 0; round < 2; ++round) {
        Table again;
        padhiscr::read_text(again.hall, written);
        if (padhiscr::file_text(again.hall) != text) std::abort();
        written = padhiscr::file_text(again.hall);
    }
    return 0;
}
