/* The engine state that callers set directly: the card option, the fixed
 * output sizes and the selected side's document record. */
#include <gtest/gtest.h>

#include "CDC/CDCCommon.h"

namespace {

using namespace imva;

TEST(CardOption, SetReturnsTheValueAndClearDropsBoth) {
    int flag = -1, value = -1;
    EXPECT_EQ(cdcSetCardOption(1, 40), 40);
    cdcGetCardOption(&flag, &value);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(value, 40);
    EXPECT_EQ(cdcSetCardOption(0, 70), 0);
    cdcGetCardOption(&flag, &value);
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(value, 0);
}

TEST(CardOption, EngineResetClearsCardOptionAndFixedSizes) {
    cdcSetCardOption(5, 63);
    cdcSetFixedSize(1200, 1800);
    int cb = 0, cr = 0;
    cdcGetFixedSize(&cb, &cr);
    EXPECT_EQ(cb, 1200);
    EXPECT_EQ(cr, 1800);
    cdcResetCDC();
    int flag = -1, value = -1;
    cdcGetCardOption(&flag, &value);
    cdcGetFixedSize(&cb, &cr);
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(cb, 0);
    EXPECT_EQ(cr, 0);
}

TEST(CardOption, DocumentRecordFollowsTheSideSelector) {
    cdcSetRearSide(0);
    CDC_DOC_INFO* front = cdcGetDocInfo();
    cdcSetRearSide(1);
    CDC_DOC_INFO* rear = cdcGetDocInfo();
    cdcSetRearSide(7); /* any non-zero value is the rear */
    EXPECT_EQ(cdcGetDocInfo(), rear);
    cdcSetRearSide(0);
    EXPECT_EQ(cdcGetDocInfo(), front);
    EXPECT_NE(front, rear);
}

}  // namespace
