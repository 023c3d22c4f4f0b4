// Whole matches on the headless host, read back through the trace.
#include <gtest/gtest.h>
#include "fixture.h"
