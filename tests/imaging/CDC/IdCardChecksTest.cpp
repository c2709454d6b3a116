/* The two side checks of the ID-card check on drawn 100-dpi maps: a mask
 * with the card's print where the patterns expect it, and profiles set by
 * hand, so that one value on either side of a threshold moves the box. */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "CDC/CDCIdCard.h"

namespace {

constexpr int W = 350, H = 225, M = 76, S = W + 2 * M;
constexpr int kLeft = 20, kTop = 18; /* the card's corner on the maps */

struct Maps {
    std::vector<uint8_t> mask = std::vector<uint8_t>(size_t(S) * (H + 2 * M), 0);
    std::vector<uint8_t> edge = std::vector<uint8_t>(size_t(S) * (H + 2 * M), 0);
    std::vector<int> colEdge = std::vector<int>(W, 0), rowEdge = std::vector<int>(H, 0);
    std::vector<int> colColour = std::vector<int>(W, 0), rowColour = std::vector<int>(H, 0);
    uint8_t bit = 16;
    /* card-relative rectangle [x0, x1) x [y0, y1) marked in the mask */
    void Mark(int x0, int x1, int y0, int y1) {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) mask[size_t(M + kTop + y) * S + M + kLeft + x] |= bit;
    }
    imva::CdcIdCardMaps View() const {
        imva::CdcIdCardMaps m{};
        m.landscape = 1;
        m.docLong = 3.14, m.docShort = 1.89, m.borderL = m.borderS = 0.32;
        m.width = W, m.height = H, m.step = S, m.res = 100;
        m.mask = mask.data() + size_t(M) * S + M;
        m.edge = edge.data() + size_t(M) * S + M;
        m.colEdge = colEdge.data(), m.rowEdge = rowEdge.data();
        m.colColour = colColour.data(), m.rowColour = rowColour.data();
        m.bit = bit;
        m.X = 314, m.Y = 189, m.Bx = 36, m.By = 36;
        return m;
    }
};

/* The front's red print and its card: edges at the card's sides, colour
 * over its rows. */
Maps Front() {
    Maps m;
    m.bit = 16;
    m.Mark(33, 58, 20, 34), m.Mark(6, 58, 34, 52), m.Mark(106, 140, 20, 30), m.Mark(220, 305, 172, 186);
    m.colEdge[kLeft] = m.colEdge[kLeft + 314] = 189;
    m.rowEdge[kTop] = m.rowEdge[kTop + 188] = 314;
    for (int y = kTop; y < kTop + 189; ++y) m.rowColour[y] = 200;
    return m;
}

/* The rear's dark print bands above its bottom edge, colour over the card. */
Maps Rear() {
    Maps m;
    m.bit = 64;
    const int bottom = 189; /* card rows counted from its top; the bands lie above its bottom */
    m.Mark(26, 187, bottom - 18, bottom - 9), m.Mark(206, 280, bottom - 18, bottom - 9);
    m.Mark(26, 187, bottom - 32, bottom - 18);
    for (int x = kLeft; x < kLeft + 314; ++x) m.colColour[x] = 150;
    for (int y = kTop; y < kTop + 189; ++y) m.rowColour[y] = 150;
    return m;
}

struct Box {
    int found, x, y, w, h;
    bool operator==(const Box& o) const {
        return found == o.found && x == o.x && y == o.y && w == o.w && h == o.h;
    }
};

std::ostream& operator<<(std::ostream& os, const Box& b) {
    return os << b.found << " (" << b.x << ", " << b.y << ", " << b.w << ", " << b.h << ")";
}

Box Checked(bool front, const Maps& m) {
    Box b{};
    const auto check = front ? imva::cdcCheckTaiwanIDCardFront : imva::cdcCheckTaiwanIDCardRear;
    EXPECT_EQ(check(m.View(), &b.found, &b.x, &b.y, &b.w, &b.h), 1);
    return b;
}

constexpr Box kNone{0, 0, 0, W, H};

TEST(IdCardChecks, TheFrontsBoxFollowsItsColourAndEdgeThresholds) {
    struct Case {
        const char* what;
        std::function<void(Maps&)> change;
        Box box;
    } cases[] = {
        {"as drawn", [](Maps&) {}, {1, kLeft, kTop, 314, 189}},
        /* the top: the first row of at least 70 in a run of at least 40 */
        {"top rows at 69", [](Maps& m) { for (int k = 0; k < 4; ++k) m.rowColour[kTop + k] = 69; },
         {1, kLeft, kTop + 4, 314, 185}},
        {"top rows at 70", [](Maps& m) { for (int k = 0; k < 4; ++k) m.rowColour[kTop + k] = 70; },
         {1, kLeft, kTop, 314, 189}},
        {"a row at 39 breaks the run", [](Maps& m) { m.rowColour[kTop + 5] = 39; }, {1, kLeft, kTop + 6, 314, 183}},
        {"a row at 40 keeps it", [](Maps& m) { m.rowColour[kTop + 5] = 40; }, {1, kLeft, kTop, 314, 189}},
        /* the top moves to a strong edge row within 6 rows inward */
        {"edge row of 181", [](Maps& m) { m.rowEdge[kTop + 6] = 181; }, {1, kLeft, kTop + 6, 314, 183}},
        {"edge row of 180", [](Maps& m) { m.rowEdge[kTop + 6] = 180; }, {1, kLeft, kTop, 314, 189}},
        {"edge row 7 inward", [](Maps& m) { m.rowEdge[kTop + 7] = 300; }, {1, kLeft, kTop, 314, 189}},
        /* the bottom likewise from the last row, a value below 10 clearing the run */
        {"bottom row at 9", [](Maps& m) { m.rowColour[kTop + 188] = 9; }, {1, kLeft, kTop, 314, 188}},
        {"bottom edge row of 181", [](Maps& m) { m.rowEdge[kTop + 182] = 181; }, {1, kLeft, kTop, 314, 183}},
        /* the long ends snap to a column of more than 120 strong edges within 4 */
        {"left edge of 121 two in", [](Maps& m) { m.colEdge[kLeft] = 0, m.colEdge[kLeft + 2] = 121; },
         {1, kLeft + 2, kTop, 312, 189}},
        {"left edge of 120 two in", [](Maps& m) { m.colEdge[kLeft] = 0, m.colEdge[kLeft + 2] = 120; },
         {1, kLeft, kTop, 314, 189}},
        /* without edge columns the ends come from the print: the left end 5
         * before the rise of the second pattern's band, the right end 8 after
         * the fall of the third's */
        {"no edge columns", [](Maps& m) { m.colEdge.assign(W, 0); }, {1, kLeft, kTop, 314, 189}},
        /* an edge column of more than 140 within 16 of the start (both near the
         * image's start) takes the later of it and the print's start */
        {"edge column of 141 at 8", [](Maps& m) { m.colEdge[kLeft] = 0, m.colEdge[kLeft + 8] = 141; },
         {1, kLeft + 8, kTop, 306, 189}},
        {"edge column of 140 at 8", [](Maps& m) { m.colEdge[kLeft] = 0, m.colEdge[kLeft + 8] = 140; },
         {1, kLeft, kTop, 314, 189}},
        /* no colour within reach (max(36 + 16, 30) rows): no front */
        {"colour from row 52", [](Maps& m) { for (int y = 0; y < 52; ++y) m.rowColour[y] = 0; }, kNone},
        {"no red band below", [](Maps& m) {
             for (int y = kTop + 172; y < kTop + 186; ++y)
                 for (int x = 0; x < W; ++x) m.mask[size_t(M + y) * S + M + x] = 0;
         }, kNone},
    };
    for (const Case& c : cases) {
        Maps m = Front();
        c.change(m);
        EXPECT_EQ(Checked(true, m), c.box) << c.what;
    }
}

TEST(IdCardChecks, TheRearsBoxFollowsItsColourRuns) {
    struct Case {
        const char* what;
        std::function<void(Maps&)> change;
        Box box;
    } cases[] = {
        {"as drawn", [](Maps&) {}, {1, kLeft, kTop, 314, 189}},
        /* along the card: runs above 80, strong from the first value above 120 */
        {"first column at 120", [](Maps& m) { m.colColour[kLeft] = 120; }, {1, kLeft + 1, kTop, 313, 189}},
        {"first column at 121", [](Maps& m) { m.colColour[kLeft] = 121; }, {1, kLeft, kTop, 314, 189}},
        {"a column at 80 breaks the run", [](Maps& m) { m.colColour[kLeft + 5] = 80; }, {1, kLeft + 6, kTop, 308, 189}},
        {"a column at 81 keeps it", [](Maps& m) { m.colColour[kLeft + 5] = 81; }, {1, kLeft, kTop, 314, 189}},
        {"last column at 120", [](Maps& m) { m.colColour[kLeft + 313] = 120; }, {1, kLeft, kTop, 313, 189}},
        /* a run must be longer than 8 places within 36 + 8 of the end */
        {"run of 9 at the reach", [](Maps& m) { for (int x = kLeft; x < 35; ++x) m.colColour[x] = 0; },
         {1, 35, kTop, kLeft + 314 - 35, 189}},
        {"run of 8 at the reach", [](Maps& m) { for (int x = kLeft; x < 36; ++x) m.colColour[x] = 0; }, kNone},
        /* across the card: above 50, strong above 90 */
        {"top row at 90", [](Maps& m) { m.rowColour[kTop] = 90; }, {1, kLeft, kTop + 1, 314, 188}},
        {"top row at 91", [](Maps& m) { m.rowColour[kTop] = 91; }, {1, kLeft, kTop, 314, 189}},
        {"a row at 50 breaks the run", [](Maps& m) { m.rowColour[kTop + 3] = 50; }, {1, kLeft, kTop + 4, 314, 185}},
        {"a row at 51 keeps it", [](Maps& m) { m.rowColour[kTop + 3] = 51; }, {1, kLeft, kTop, 314, 189}},
        {"bottom row at 90", [](Maps& m) { m.rowColour[kTop + 188] = 90; }, {1, kLeft, kTop, 314, 188}},
        /* the print bands: the lower one's gap filled still matches the first
         * pattern (a loss of 608 of 2248, the threshold 1574); without its
         * right part it does not */
        {"gap filled", [](Maps& m) { m.Mark(187, 206, 189 - 18, 189 - 9); }, {1, kLeft, kTop, 314, 189}},
        {"no right part", [](Maps& m) {
             for (int y = 189 - 18; y < 189 - 9; ++y)
                 for (int x = 206; x < 280; ++x) m.mask[size_t(M + kTop + y) * S + M + kLeft + x] = 0;
         }, kNone},
        {"upper band too low", [](Maps& m) {
             for (int y = 189 - 32; y < 189 - 18; ++y)
                 for (int x = 0; x < 314; ++x) m.mask[size_t(M + kTop + y) * S + M + kLeft + x] = 0;
         }, kNone},
    };
    for (const Case& c : cases) {
        Maps m = Rear();
        c.change(m);
        EXPECT_EQ(Checked(false, m), c.box) << c.what;
    }
}

/* Wrong maps or sizes: -2 and -4 with the whole image and no card. */
TEST(IdCardChecks, BadMapsAndSizesAreRefused) {
    const Maps m = Rear();
    struct Case {
        const char* what;
        std::function<void(imva::CdcIdCardMaps&)> change;
        int status;
    } cases[] = {
        {"no mask", [](imva::CdcIdCardMaps& v) { v.mask = nullptr; }, -2},
        {"no profile", [](imva::CdcIdCardMaps& v) { v.rowColour = nullptr; }, -2},
        {"no width", [](imva::CdcIdCardMaps& v) { v.width = 0; }, -2},
        {"resolution 49", [](imva::CdcIdCardMaps& v) { v.res = 49; }, -4},
        {"card 79 high", [](imva::CdcIdCardMaps& v) { v.Y = 79; }, -4},
        {"card 80 high", [](imva::CdcIdCardMaps& v) { v.Y = 80; }, 1},
        {"negative border", [](imva::CdcIdCardMaps& v) { v.By = -1; }, -4},
    };
    for (const Case& c : cases)
        for (bool front : {true, false}) {
            imva::CdcIdCardMaps v = m.View();
            c.change(v);
            int found = 7, x = 7, y = 7, w = 7, h = 7;
            const auto check = front ? imva::cdcCheckTaiwanIDCardFront : imva::cdcCheckTaiwanIDCardRear;
            EXPECT_EQ(check(v, &found, &x, &y, &w, &h), c.status) << c.what;
            if (c.status != 1) {
                EXPECT_EQ(found, 0) << c.what;
                EXPECT_EQ(w, v.width) << c.what;
            }
        }
    imva::CdcIdCardMaps v = m.View();
    int found, x, y, w;
    EXPECT_EQ(imva::cdcCheckTaiwanIDCardRear(v, &found, &x, &y, &w, nullptr), -2);
}

}  // namespace
