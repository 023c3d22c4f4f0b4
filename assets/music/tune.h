// "Ruckon Drive": the background music, composed as data and laid out as a module.
#pragma once

#include "s3m.h"

namespace tune {

s3m::Module compose();

}  // namespace tune
