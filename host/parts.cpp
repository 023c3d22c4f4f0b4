// The parts of the host that follow the PC from above and that nothing below calls: the
// recorder and the text screen in the terminal register themselves with the clock and with DOS
// where they keep their state. Named here, in an object every program links, so that every
// program carries them.
#include "host/record.h"
#include "host/terminal.h"

namespace host {

extern const bool* const parts[];
const bool* const parts[] = {&recording::registered, &terminal::registered};

}  // namespace host
