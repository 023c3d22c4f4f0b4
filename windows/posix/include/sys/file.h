#pragma once
#include <io.h>
#include "../posix_windows.h"
