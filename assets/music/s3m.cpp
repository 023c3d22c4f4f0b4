// Lays a module out in the tracker's file format: header, order list, parapointers, channel
// pans, instrument headers, packed patterns and unsigned 8-bit sample data.
#include "s3m.h"

#include <algorithm>
#include <cstring>

namespace s3m {

namespace {

// Fills one growing byte buffer, then goes back to patch values that are known only later. write()
// lays down the header, orders and pans around zeroed pointer slots, reserves the instrument
// headers and packs the patterns, setting each pointer once its target's place is settled. The
// instrument headers are filled in last, along with the sample data they point to. Positions come
// from the buffer's length, so the order of the steps in write() decides the layout.
constexpr std::size_t header_bytes = 0x60;
constexpr std::size_t instrument_bytes = 0x50;
// Version 3.20 of the tracker: players then apply its effect and volume-slide rules.
constexpr std::uint16_t tracker_version = 0x1320;
constexpr std::uint16_t unsigned_samples = 2;
constexpr std::uint8_t pan_table_present = 252;
constexpr std::uint8_t channel_unused = 0xFF;

class Bytes {
public:
    std::vector<std::uint8_t> data;

    void u8(std::size_t at, std::uint8_t v)
    {
        grow(at + 1);
        data[at] = v;
    }
    void u16(std::size_t at, std::uint32_t v)
    {
        u8(at, v & 0xFF);
        u8(at + 1, (v >> 8) & 0xFF);
    }
    void u32(std::size_t at, std::uint32_t v)
    {
        u16(at, v & 0xFFFF);
        u16(at + 2, v >> 16);
    }
    // Longer text is cut at `room`, and no terminator is added: names pass 27 so that the zero
    // byte behind them stays.
    void text(std::size_t at, const std::string& s, std::size_t room)
    {
        grow(at + room);
        std::memcpy(&data[at], s.data(), std::min(s.size(), room));
    }
    void push(std::uint8_t v) { data.push_back(v); }
    // Everything the header points at starts on a 16-byte paragraph.
    std::size_t align()
    {
        grow((data.size() + 15) & ~std::size_t{15});
        return data.size();
    }

private:
    // Only lengthens, and with zeros, so a field can be set behind the end without cutting
    // anything off, and skipped fields read as 0.
    void grow(std::size_t size)
    {
        if (data.size() < size) data.resize(size, 0);
    }
};

// The offset must be a multiple of 16 and below 1 MiB, or bits are lost: 0x3F0 becomes 0x3F.
std::uint16_t paragraph(std::size_t offset)
{
    return static_cast<std::uint16_t>(offset >> 4);
}

void write_header(Bytes& out, const Module& m, std::size_t order_count)
{
    out.text(0x00, m.title, 27);
    out.u8(0x1C, 0x1A);
    out.u8(0x1D, 0x10);  // file type: module
    out.u16(0x20, static_cast<std::uint32_t>(order_count));
    out.u16(0x22, static_cast<std::uint32_t>(m.samples.size()));
    out.u16(0x24, static_cast<std::uint32_t>(m.patterns.size()));
    out.u16(0x26, 0);
    out.u16(0x28, tracker_version);
    out.u16(0x2A, unsigned_samples);
    out.text(0x2C, "SCRM", 4);
    out.u8(0x30, m.global_volume);
    out.u8(0x31, m.speed);
    out.u8(0x32, m.tempo);
    // The clamp keeps bit 7 free for the stereo flag: 40 with stereo gives 0xA8.
    out.u8(0x33, static_cast<std::uint8_t>((m.stereo ? 0x80 : 0) |
                                           std::clamp<int>(m.mixing_volume, 16, 127)));
    // Ultra-click removal for 8 voices, as version 3.20 writes it.
    out.u8(0x34, 16);
    out.u8(0x35, pan_table_present);
    // Channel settings: left channels L1..L8 are 0..7, right ones R1..R8 are 8..15.
    int lefts = 0, rights = 0;
    for (std::size_t i = 0; i < max_channels; ++i) {
        std::uint8_t setting = channel_unused;
        // A pan of 8 counts as right, and at most eight channels a side fit their ranges. Pans 7,
        // 9, 8, 3 give 0, 8, 9, 1.
        if (i < m.channels.size())
            setting = static_cast<std::uint8_t>(m.channels[i].pan < 8 ? lefts++ : 8 + rights++);
        out.u8(0x40 + i, setting);
    }
}

void write_instrument(Bytes& out, std::size_t at, const Sample& s, std::size_t data_offset)
{
    const std::uint32_t length = static_cast<std::uint32_t>(s.data.size());
    out.u8(at + 0x00, 1);  // a sampled instrument
    out.text(at + 0x01, s.filename, 12);
    // This paragraph number has 24 bits, its high byte stored before its low word: offset 0x123450
    // gives 0x01 and 0x2345.
    out.u8(at + 0x0D, static_cast<std::uint8_t>(data_offset >> 20));
    out.u16(at + 0x0E, static_cast<std::uint32_t>((data_offset >> 4) & 0xFFFF));
    out.u32(at + 0x10, length);
    out.u32(at + 0x14, s.looped ? s.loop_begin : 0);
    out.u32(at + 0x18, s.looped ? s.loop_end : 0);
    out.u8(at + 0x1C, std::min<std::uint8_t>(s.volume, 64));
    out.u8(at + 0x1E, 0);
    out.u8(at + 0x1F, s.looped ? 1 : 0);
    out.u32(at + 0x20, s.c2spd);
    // The card's sample address: 1 marks a sample loaded through the Sound Blaster driver.
    out.u16(at + 0x28, 1);
    out.text(at + 0x30, s.name, 27);
    out.text(at + 0x4C, "SCRS", 4);
}

// A row is a run of channel entries, each a mask byte with the channel number and what follows,
// ended by a 0 byte. The pattern's first word is its packed length, itself included.
void write_pattern(Bytes& out, const Pattern& p)
{
    const std::size_t start = out.data.size();
    // Holds room for the length, which is filled in once the rows are packed.
    out.push(0);
    out.push(0);
    for (int row = 0; row < rows_per_pattern; ++row) {
        if (row < static_cast<int>(p.rows.size())) {
            const auto& cells = p.rows[row];
            for (std::size_t ch = 0; ch < cells.size(); ++ch) {
                const Cell& c = cells[ch];
                // An empty cell on channel 0 would give a mask of 0 and so end the row early.
                if (c.empty()) continue;
                const bool has_note = c.note != no_note || c.instrument != 0;
                const bool has_volume = c.volume != no_volume;
                const bool has_command = c.command != 0;
                // Channel 6 with E5, instrument 9 and volume 40 packs to the hex bytes 66 54 09
                // 28.
                out.push(static_cast<std::uint8_t>(ch | (has_note ? 0x20 : 0) |
                                                   (has_volume ? 0x40 : 0) |
                                                   (has_command ? 0x80 : 0)));
                if (has_note) {
                    out.push(c.note);
                    out.push(c.instrument);
                }
                if (has_volume) out.push(std::min<std::uint8_t>(c.volume, 64));
                if (has_command) {
                    out.push(c.command);
                    out.push(c.info);
                }
            }
        }
        out.push(0);
    }
    out.u16(start, static_cast<std::uint32_t>(out.data.size() - start));
}

}  // namespace

// Gives each row one cell per channel, so the channels must be set first. The reference holds only
// until the next pattern is added.
Pattern& Module::add_pattern()
{
    Pattern& p = patterns.emplace_back();
    p.rows.assign(rows_per_pattern, std::vector<Cell>(channels.size()));
    return p;
}

std::vector<std::uint8_t> write(const Module& m)
{
    Bytes out;
    std::vector<std::uint8_t> orders = m.orders;
    // The header gets the padded count, because the pointers follow right behind the padded list.
    if (orders.size() % 2 != 0) orders.push_back(0xFF);
    write_header(out, m, orders.size());
    std::size_t at = header_bytes;
    for (std::uint8_t o : orders) out.u8(at++, o);
    const std::size_t instrument_pointers = at;
    at += 2 * m.samples.size();
    const std::size_t pattern_pointers = at;
    at += 2 * m.patterns.size();
    for (std::size_t i = 0; i < max_channels; ++i) {
        const std::uint8_t pan = i < m.channels.size() ? m.channels[i].pan : 8;
        out.u8(at++, static_cast<std::uint8_t>(0x20 | std::min<std::uint8_t>(pan, 15)));
    }
    std::vector<std::size_t> instrument_at;
    for (std::size_t i = 0; i < m.samples.size(); ++i) {
        instrument_at.push_back(out.align());
        out.u16(instrument_pointers + 2 * i, paragraph(instrument_at.back()));
        // Writing the last byte reserves the whole header, so the next align() moves past it.
        out.u8(instrument_at.back() + instrument_bytes - 1, 0);
    }
    for (std::size_t i = 0; i < m.patterns.size(); ++i) {
        out.u16(pattern_pointers + 2 * i, paragraph(out.align()));
        write_pattern(out, m.patterns[i]);
    }
    for (std::size_t i = 0; i < m.samples.size(); ++i) {
        // The pushes below land exactly here, since write_instrument() stays within room already
        // reserved.
        const std::size_t data_at = out.align();
        write_instrument(out, instrument_at[i], m.samples[i], data_at);
        // Turns signed into unsigned: -128, 0 and 127 become 0, 128 and 255.
        for (std::int8_t v : m.samples[i].data) out.push(static_cast<std::uint8_t>(v ^ 0x80));
    }
    out.align();
    return out.data;
}

}  // namespace s3m
