#pragma once
#include_next <string.h>
#include "posix_windows.h"
