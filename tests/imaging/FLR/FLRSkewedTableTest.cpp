// Form-line removal on a table scanned a few degrees askew, either way: the
// rules go along the table's own skew while the marks in its cells stay.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "FLRMain.h"
#include "ImvaMemory.h"

using namespace imva;

namespace {

struct Page {
    int w = 0, h = 0, bpl = 0;
    std::vector<uint8_t> bits;
    std::vector<uint8_t> rule, mark; /* truth, one per pixel */
    bool Black(const std::vector<uint8_t>& b, int x, int y) const {
        return !(b[size_t(y) * bpl + x / 8] & (0x80 >> (x % 8)));
    }
};

/* A 200-dpi page with a 3 x 3 table of 400 x 400 pixels (rules 4 pixels
 * thick) turned by `degrees` about the page centre, and a 6 x 6 mark in the
 * middle of each cell. */
Page SkewedTable(double degrees) {
    Page p;
    p.w = p.h = 720, p.bpl = (p.w + 7) / 8;
    p.bits.assign(size_t(p.bpl) * p.h, 0xFF);
    p.rule.assign(size_t(p.w) * p.h, 0);
    p.mark.assign(size_t(p.w) * p.h, 0);
    const double a = degrees * M_PI / 180, c = std::cos(a), s = std::sin(a), cx = 360, cy = 360;
    for (int y = 0; y < p.h; ++y)
        for (int x = 0; x < p.w; ++x) {
            /* The point in the table's own frame, its corner at (0, 0). */
            const double u = c * (x - cx) + s * (y - cy) + 200, v = -s * (x - cx) + c * (y - cy) + 200;
            if (u < -2 || u > 402 || v < -2 || v > 402) continue;
            bool onRule = false, onMark = false;
            for (int k = 0; k < 4; ++k) {
                const double at = k * 400.0 / 3;
                onRule = onRule || std::fabs(u - at) < 2 || std::fabs(v - at) < 2;
            }
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j) {
                    const double mu = (i + 0.5) * 400 / 3, mv = (j + 0.5) * 400 / 3;
                    onMark = onMark || (std::fabs(u - mu) < 3 && std::fabs(v - mv) < 3);
                }
            if (!onRule && !onMark) continue;
            p.bits[size_t(y) * p.bpl + x / 8] &= uint8_t(~(0x80 >> (x % 8)));
            (onRule ? p.rule : p.mark)[size_t(y) * p.w + x] = 1;
        }
    return p;
}

}  // namespace

TEST(FLRSkewedTable, RulesOfATableTurnedAFewDegreesGoAndTheMarksInItsCellsStay) {
    for (double degrees : {2.5, -3.0}) {
        const Page p = SkewedTable(degrees);
        uint8_t* out = nullptr;
        uint16_t stride = 0;
        ASSERT_EQ(FLRmain(p.bits.data(), p.w, p.h, p.bpl, 200, &out, &stride, 3, -1), 0) << degrees;
        ASSERT_EQ(stride, p.bpl);
        const std::vector<uint8_t> cleaned(out, out + size_t(p.bpl) * p.h);
        FreeMemoryBlock(out);
        size_t rules = 0, rulesLeft = 0, marks = 0, marksKept = 0, paperBlack = 0;
        for (int y = 0; y < p.h; ++y)
            for (int x = 0; x < p.w; ++x) {
                const size_t i = size_t(y) * p.w + x;
                const bool black = p.Black(cleaned, x, y);
                if (p.rule[i]) rules++, rulesLeft += black;
                else if (p.mark[i]) marks++, marksKept += black;
                else paperBlack += black;
            }
        EXPECT_EQ(paperBlack, 0u) << degrees;
        EXPECT_LT(rulesLeft * 10, rules) << degrees;
        EXPECT_EQ(marksKept, marks) << degrees;
    }
}
