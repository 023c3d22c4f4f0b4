#pragma once
#include_next <stdlib.h>
#include "posix_windows.h"
