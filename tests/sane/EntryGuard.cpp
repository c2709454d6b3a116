/* No C++ exception leaves the backend: with the front end's process short
 * of C++ memory, the entry points answer SANE_STATUS_NO_MEM. */
#include <gtest/gtest.h>

#include "FailingNew.h"
#include "SaneEnv.h"
#include "SaneFrontEnd.h"

using namespace vexo_test;

namespace {

const char kNet[] = "vexo_adv:netscan:2E4B:2C73";

TEST(SaneEntryGuard, AMemoryShortageInOpenIsNoMem) {
    SaneEnv env;
    env.Apply();
    SaneFrontEnd fe;
    ASSERT_FALSE(fe.Devices().empty()); /* the backend is loaded */
    SANE_Handle h = nullptr;
    FailNewAt(1);
    const SANE_Status open = sane_open(kNet, &h);
    FailNewAt(0);
    EXPECT_EQ(open, SANE_STATUS_NO_MEM) << sane_strstatus(open);
    if (h) sane_close(h);
}

}  // namespace
