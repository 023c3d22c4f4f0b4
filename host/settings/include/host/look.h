// The window's look, as the player chooses it: how the picture is scaled, its aspect, its filter.
#pragma once

namespace host {

// How the picture is placed and drawn in an output: at whole steps of its frame or as large as
// fits, in the 4:3 frame or with square pixels (a frame of the picture's own size), and with the
// lower lines of each picture row dimmed, as a CRT's scan lines leave dark gaps, or not.
enum class Scale { integer, fit };
enum class Aspect { four_by_three, square };
enum class Filter { none, scanlines };
struct Look {
    Scale scale = Scale::integer;
    Aspect aspect = Aspect::four_by_three;
    Filter filter = Filter::none;
    bool operator==(const Look&) const = default;
};

}  // namespace host
