#pragma once
#include_next <fcntl.h>
#include <io.h>
#include "posix_windows.h"
