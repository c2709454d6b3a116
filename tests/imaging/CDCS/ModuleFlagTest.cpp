/* The carrier-sheet module flag keeps the last value its setters gave it. */
#include <gtest/gtest.h>

#include "CDCS/CDCSModuleFlag.h"

TEST(CdcsModuleFlag, SetAndClearHold) {
    using namespace imva;
    EXPECT_EQ(cdcsGetModuleFlag(), 0);
    cdcsSetModuleFlag();
    cdcsSetModuleFlag();
    EXPECT_EQ(cdcsGetModuleFlag(), 1);
    cdcsClearModuleFlag();
    EXPECT_EQ(cdcsGetModuleFlag(), 0);
}
