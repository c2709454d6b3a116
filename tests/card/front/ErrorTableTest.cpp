/* The social-security interface's error table. */
#include <gtest/gtest.h>

#include "ErrorCodes.h"
#include "FrontTree.h"

namespace {

TEST(ErrorTable, HoldsTheSeventyFiveTextsInGb18030) {
    EXPECT_EQ(ErrorCodeInfoMap.size(), 75u);
    EXPECT_EQ(cardeon_test::FromGb(ErrorCodeText(-26368)), "Lc/Le不正确");  // status word 67 00
    EXPECT_EQ(cardeon_test::FromGb(ErrorCodeText(-1000)), "动态库校验失败");
    EXPECT_EQ(cardeon_test::FromGb(ErrorCodeText(-51)), "PIN校验失败，剩余次数N次（根据卡返回信息）");
    EXPECT_EQ(ErrorCodeText(-27271), "");  // 6A 87 has no text
    EXPECT_EQ(ErrorCodeText(-99), "");     // the handshake's code has none either
    EXPECT_EQ(ErrorCodeInfoMap.size(), 75u);
    EXPECT_EQ(ErrorCodeText(-13), cardeon_test::Gb("（动态库）不支持该命令"));
}

}  // namespace
