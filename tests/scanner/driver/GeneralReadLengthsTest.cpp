/* The general-operation read tags that report a list's length (29 and 37)
 * over the direct network link: the device's length word less the 7-byte
 * header, and 0 when the word is shorter than the header, never a wrapped
 * 32-bit value. */
#include <gtest/gtest.h>

#include "ExportSession.h"

using namespace ovrdrv_test;

TEST(GeneralReadLengths, TheHeaderIsTakenOffAndNeverWraps) {
    const struct {
        uint32_t word;  // 0: the emulated lists' own lengths (39 and 26)
        uint32_t tag29, tag37;
    } cases[] = {{0, 32, 19}, {7, 0, 0}, {8, 1, 1}, {3, 0, 0}};
    for (const auto& c : cases) {
        Profile p = vexo_emu::gen2::SentrelD110();
        p.listLengthWord = c.word;
        Session s(Link::Net, p);
        ASSERT_EQ(s.opened, 0);
        uint32_t value = 0xEEEEEEEE;
        ASSERT_EQ(OvrGeneralOperation(kApp, &s.handle, 1, 29, 4, 1, &value), 0) << c.word;
        EXPECT_EQ(value, c.tag29) << c.word;
        value = 0xEEEEEEEE;
        ASSERT_EQ(OvrGeneralOperation(kApp, &s.handle, 1, 37, 4, 1, &value), 0) << c.word;
        EXPECT_EQ(value, c.tag37) << c.word;
    }
}
