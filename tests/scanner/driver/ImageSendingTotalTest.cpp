/* The image bytes collected for sending are counted in 32 bits: a piece
 * that would carry the total past 4 GiB - 1 is refused and the bytes
 * collected stay as they were. */
#include <gtest/gtest.h>

#include <vector>

#include "ExportSession.h"

using namespace ovrdrv_test;

TEST(ImageSendingTotal, APieceBeyondThe32BitTotalIsRefused) {
    Session s(Link::Net);
    ASSERT_EQ(s.opened, 0);
    std::vector<uint8_t> piece(32, 3);
    ASSERT_EQ(OvrStartSend(kApp, &s.handle), 0);
    ASSERT_EQ(OvrSendImageData(kApp, &s.handle, piece.data(), 16), 0);
    uint8_t* held = s.item()->pSendImageData;
    s.item()->dwSendImageDataSize = 0xFFFFFFF0u;  // as if nearly 4 GiB were collected
    EXPECT_EQ(OvrSendImageData(kApp, &s.handle, piece.data(), 17), -2005);
    EXPECT_EQ(s.item()->dwSendImageDataSize, 0xFFFFFFF0u);
    EXPECT_EQ(s.item()->pSendImageData, held);
    s.item()->dwSendImageDataSize = 16;
    EXPECT_EQ(OvrSendImageData(kApp, &s.handle, piece.data(), 16), 0);
    EXPECT_EQ(s.item()->dwSendImageDataSize, 32u);
}
