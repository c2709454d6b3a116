/* The companion-service transport against the fake service. */
#include <gtest/gtest.h>

#include "ExportSession.h"

using namespace ovrdrv;
using namespace ovrdrv_test;
