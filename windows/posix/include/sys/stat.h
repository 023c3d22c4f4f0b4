#pragma once
#include <io.h>
#include_next <sys/stat.h>
#include "../posix_windows.h"
