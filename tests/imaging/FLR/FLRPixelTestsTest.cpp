/* Object pixel tests: both-sides lines, the relabel's box check, lines at
 * both ends, the neighbourhood at 1 mm, the neighbour-label vote and the
 * long-band test on each side of its limits. */
#include <gtest/gtest.h>

#include <vector>

#include "FLRListFixture.h"
#include "FLR/FLRPixelTests.h"
#include "FLR/FLRRecords.h"
#include "Zek/Zek.h"

namespace {

using namespace imva;
using flrtest::Page;

// Sets only the four edges, which are inclusive: Box(0, 39, 0, 29) covers a whole page of 40 by
// 30. All other fields stay zero, iWidth and iHeight among them.
FLRObject Box(int left, int right, int top, int bottom) {
    FLRObject o{};
    o.iLeft = left;
    o.iRight = right;
    o.iTop = top;
    o.iBottom = bottom;
    return o;
}

// Value 1 asks for label 64 in both the left and right columns, value 2 in both the top and bottom
// rows. The pixel at (20, 15) is a corner and serves the right column and the bottom row at once;
// value 2 still gives 0 then, because row 5 holds no 64.
TEST(FLRPixelTests, RemovedLineOnBothSides) {
    Page page(40, 40, 128);
    FLRObject b = Box(10, 20, 5, 15);
    page.At(10, 8) = 64;
    EXPECT_EQ(FLRHasRemovedLineOnBothSides(&page.image, &b, 1), 0) << "left column only";
    page.At(20, 15) = 64;
    EXPECT_EQ(FLRHasRemovedLineOnBothSides(&page.image, &b, 1), 1);
    EXPECT_EQ(FLRHasRemovedLineOnBothSides(&page.image, &b, 2), 0);
    page.At(12, 5) = 64;
    page.At(20, 15) = 32;
    page.At(19, 15) = 64;
    EXPECT_EQ(FLRHasRemovedLineOnBothSides(&page.image, &b, 2), 1);
    EXPECT_EQ(FLRHasRemovedLineOnBothSides(&page.image, &b, 3), 0);
}

TEST(FLRPixelTests, RelabelChecksTheBox) {
    Page page(40, 30, 2);
    FLRObject wide = Box(0, 40, 0, 5);
    EXPECT_EQ(FLRRelabelObject(&page.image, &wide, 2, 16), Zek_PARAERROR);
    EXPECT_EQ(page.At(0, 0), 2);
    FLRObject empty = Box(5, 4, 0, 5);
    EXPECT_EQ(FLRRelabelObject(&page.image, &empty, 2, 16), Zek_PARAERROR);
    page.At(3, 3) = 128;
    FLRObject box = Box(0, 39, 0, 29);
    // The 15 works as a bit mask, not as a label to match: 2 & 15 is not zero, so those pixels
    // become 16, while 128 & 15 is zero and (3, 3) stays.
    EXPECT_EQ(FLRRelabelObject(&page.image, &box, 15, 16), 0);
    EXPECT_EQ(page.At(39, 29), 16);
    EXPECT_EQ(page.At(3, 3), 128);
}

// One millimetre at 300 dpi is about 12 pixels, the 12 in the messages. Entries 1 and 18 of the 20
// contacts stand for the two ends, and each end has to pass by itself: with 30 in front, 12 + 30 =
// 42 is short of 50 although the back still passes.
TEST(FLRPixelTests, LinesAtBothEnds) {
    FLRParams params;
    FLRFillParams(&params, 300); /* iMinLineLength 94 */
    FLRObject o{};
    o.iLength_ProjectToVerAxis = 50;
    o.iLength_ProjectToHorAxis = 20;
    std::vector<int32_t> contacts(20, 0);
    zek_s_Buf hor{contacts.data(), 80, 20, 2, 2};
    zek_s_Buf none{nullptr, 0, 0, 2, 2};
    contacts[1] = 40;
    contacts[18] = 45;
    EXPECT_EQ(FLRHasLinesAtBothEnds(300, &hor, &none, &o, &params, 1), 1) << "50 below 12 + 40 and 12 + 45";
    contacts[1] = 30;
    EXPECT_EQ(FLRHasLinesAtBothEnds(300, &hor, &none, &o, &params, 1), 0);
    contacts[1] = 40;
    contacts[18] = 0;
    EXPECT_EQ(FLRHasLinesAtBothEnds(300, &hor, &none, &o, &params, 1), 0) << "nothing at the back";
    contacts[18] = 45;
    o.iLength_ProjectToHorAxis = 48;
    EXPECT_EQ(FLRHasLinesAtBothEnds(300, &hor, &none, &o, &params, 1), 0) << "94 is below twice 48";
    EXPECT_EQ(FLRHasLinesAtBothEnds(300, &hor, &none, &o, &params, 2), 0);
}

// The reach is 11.8 pixels, taken as 12, so x = 62 is found and 63 is not. It is square: a circle
// of 12 would miss (38, 38). The centre pixel itself does not count, and mode 1 accepts value 0
// besides mask 16 where mode 2 does not.
TEST(FLRPixelTests, NearbyPixelsWithinOneMillimetre) {
    const struct {
        int x, y, mode;
        uint8_t value;
        int found;
    } cases[] = {{62, 50, 1, 16, 1}, {63, 50, 1, 16, 0}, {38, 38, 1, 16, 1}, {37, 50, 1, 16, 0},
                 {50, 62, 1, 0, 1},  {50, 62, 2, 0, 0},  {50, 50, 1, 16, 0}};
    for (auto c : cases) {
        Page page(120, 120, 128);
        page.At(c.x, c.y) = c.value;
        EXPECT_EQ(FLRHasNearbyPixels(&page.image, 50, 50, 1, 1, 16, c.mode), c.found) << c.x << "," << c.y;
    }
    Page border(40, 40, 128);
    border.At(20, 0) = 16;
    EXPECT_EQ(FLRHasNearbyPixels(&border.image, 20, 3, 1, 1, 16, 1), 1) << "the top side is clamped to row 0";
    EXPECT_EQ(FLRHasNearbyPixels(&border.image, 20, 3, 0, 1, 16, 1), 0) << "no ring at 0 mm";
}

// Mask 112 is 16 + 32 + 64, so 0 and 128 cast no vote, and 128 is the answer when there are no
// votes. On the first page 64 wins by 15 pixels to one.
TEST(FLRPixelTests, NeighbourLabelVote) {
    Page page(30, 30, 128);
    page.Fill(10, 14, 10, 14, 2);
    page.Fill(9, 9, 10, 14, 64);
    page.Fill(15, 15, 10, 14, 64);
    page.Fill(10, 14, 9, 9, 64);
    page.At(12, 15) = 32;
    FLRObject b = Box(10, 14, 10, 14);
    EXPECT_EQ(FLRMostFrequentNeighbourLabel(&page.image, &b, 2, 112), 64);
    Page plain(30, 30, 128);
    plain.Fill(10, 14, 10, 14, 2);
    plain.At(9, 12) = 0;
    EXPECT_EQ(FLRMostFrequentNeighbourLabel(&plain.image, &b, 2, 112), 128);
    plain.At(15, 12) = 32;
    plain.At(12, 15) = 16;
    EXPECT_EQ(FLRMostFrequentNeighbourLabel(&plain.image, &b, 2, 112), 32) << "equal counts keep the earliest label";
}

// The longest unbroken run has to exceed iMinLineLength: 31 passes and 30 fails. Runs are not
// added up, as 30 + 10 fails too, and a run that ends at the box's right edge still counts.
TEST(FLRPixelTests, LongLineBand) {
    FLRParams params{};
    params.iMinLineLength = 30;
    std::vector<int32_t> offsets(100, 0);
    zek_s_Buf off{offsets.data(), 400, 100, 2, 2};
    FLRObject b = Box(0, 99, 10, 20);
    const struct {
        std::vector<std::pair<int, int>> on;
        int result;
    } cases[] = {{{{0, 39}, {60, 69}}, 1}, {{{0, 29}, {60, 69}}, 0}, {{{70, 99}}, 0}, {{{69, 99}}, 1}};
    for (const auto& c : cases) {
        Page page(100, 40, 128);
        for (auto [a, e] : c.on) page.Fill(a, e, 11, 11, 1);
        EXPECT_EQ(FLRIsLongLineBand(&page.image, &b, 0, 2, 0, 1, &off, 2, &params), c.result) << c.on[0].first;
    }
    Page page(100, 40, 128);
    // At 100 pixels this row is far over the limit, so the two zeros below come from the flag and
    // the offsets, not from its length.
    page.Fill(0, 99, 11, 11, 1);
    EXPECT_EQ(FLRIsLongLineBand(&page.image, &b, 0, 2, 0, 1, &off, 0, &params), 0) << "no axis flag";
    for (auto& o : offsets) o = 5; /* shifted out of the band's rows */
    EXPECT_EQ(FLRIsLongLineBand(&page.image, &b, 0, 2, 0, 1, &off, 2, &params), 0);
}

}  // namespace
