// Each device of the PC puts itself back as at power-on, for the tests that run many PCs in one
// process: a device registers its reset where it keeps its state.
#pragma once

namespace host {

using ResetDevice = void (*)();

struct DeviceReset {
    explicit DeviceReset(ResetDevice reset);
};

// Every registered reset, in the order the devices registered.
void reset_devices();

}  // namespace host
