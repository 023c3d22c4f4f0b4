// The tune's instruments, every one synthesised here: drums from noise and swept sines, the
// tonal ones from sums of harmonics, each tuned so that note C-4 sounds middle C.
#pragma once

#include "s3m.h"

namespace instruments {

s3m::Sample kick();
s3m::Sample snare();
s3m::Sample closed_hat();
s3m::Sample open_hat();
s3m::Sample crash();
s3m::Sample tom();
s3m::Sample bass();
s3m::Sample pad();
s3m::Sample lead();
s3m::Sample chip();

}  // namespace instruments
