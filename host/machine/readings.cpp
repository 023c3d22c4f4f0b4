// The readings in use: the devices' own unless a part stands in.
#include "host/readings.h"

#include "host/device_reset.h"

namespace host {

namespace {

Readings own_readings;

Readings*& in_use()
{
    static Readings* r = &own_readings;
    return r;
}

}  // namespace

Readings& readings()
{
    return *in_use();
}

void use_readings(Readings* r)
{
    in_use() = r ? r : &own_readings;
}

const DeviceReset readings_reset{[] { use_readings(nullptr); }};

}  // namespace host
