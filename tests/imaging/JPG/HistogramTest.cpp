/*
 * Checks the two steps that locate a document on a scanned page: jpgPositionHistogram counts,
 * strip by strip, the pixels that stand out in columns and rows, and jpgGetPosition turns a
 * finished profile into a half-open range. The page test runs both, carrying the same three
 * profiles through the strips from top to bottom, because the strip at row 0 fills the background
 * that later strips read. The other tests isolate single rules on images small enough to count by
 * hand. Strip and SetPixel supply the pixels, and Profile supplies counters between guard cells
 * that reveal writes outside the range.
 */
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "JPG/JPG.h"
#include "JPG/JPGHistogram.h"

using imva::jpgGetPosition;
using imva::jpgPositionHistogram;

namespace {

/* Gray rows, or colour rows of any channel sequence, built from luminance
 * values. */
struct Strip {
    long width = 0, rows = 0, channels = 1, stride = 0;
    std::vector<uint8_t> bytes;
    // The stride has 3 bytes more than the pixels need, so 8 pixels of 3 channels take 27 bytes
    // and code that steps by width * channels drifts off the rows. The buffer size is computed
    // from the stride member, which must therefore stay declared before bytes.
    Strip(long w, long r, long c) : width(w), rows(r), channels(c), stride(w * c + 3), bytes(size_t(stride * r), 0) {}
    // Does no range check: x and y must lie inside the strip, and y counts from the top of the
    // strip, not of the page.
    uint8_t* px(long x, long y) { return &bytes[size_t(y * stride + x * channels)]; }
};

/* Byte positions of R, G, B and the fourth byte for each channel sequence. */
struct Order {
    long channels, seq;
    // Offsets within one pixel; x is -1 when there is no fourth byte, and SetPixel tests for that
    // before writing.
    int r, g, b, x;
};
// Sequences 0, 1 and 3 go with three channels, and 2, 4 and 5 with four. The page test picks
// entries by index, so a changed order here changes its cases.
const Order kOrders[] = {{3, 0, 0, 1, 2, -1}, {3, 1, 0, 1, 2, -1}, {3, 3, 2, 1, 0, -1},
                         {4, 2, 0, 1, 2, 3},  {4, 4, 2, 1, 0, 3},  {4, 5, 1, 2, 3, 0}};

/* Sets a pixel whose luminance (R + 2G + B) / 4 is v, with R, G and B apart
 * by a spread that changes from pixel to pixel and a fourth byte far from v,
 * so that a wrong byte position or weight changes the counts. */
void SetPixel(Strip& s, const Order* o, long x, long y, int v) {
    uint8_t* p = s.px(x, y);
    // A null order means a one-channel strip, where the value itself is the luminance.
    if (!o) {
        p[0] = uint8_t(v);
        return;
    }
    // Limiting the spread by v and 255 - v keeps v + d and v - d within a byte. At x = 1, y = 1
    // and v = 100 the spread is 20, giving R 120, G 100, B 80 and (120 + 200 + 80) / 4 = 100,
    // exactly the gray value.
    const int d = std::min({int((x * 7 + y * 13) % 31), v, 255 - v});
    p[o->r] = uint8_t(v + d);
    p[o->g] = uint8_t(v);
    p[o->b] = uint8_t(v - d);
    if (o->x >= 0) p[o->x] = uint8_t(255 - v);
}

/* A profile of n counters behind and before guard zeros, as the crop keeps
 * it. */
struct Profile {
    // Must be at least as large as the overshoot a test wants to notice; the page test has up to 8
    // fill rows below the image, which would land in these cells.
    static constexpr long kGuard = 16;
    std::vector<int32_t> all;
    explicit Profile(long n, int32_t fill = 0) : all(size_t(n + 2 * kGuard), 0) {
        // The fill value goes to the n counters alone, so the guards are zero whatever the fill,
        // as GuardsZero expects.
        std::fill(all.begin() + kGuard, all.end() - kGuard, fill);
    }
    // Index 0 of this pointer is the first real counter; indexes -16 to -1 and n to n + 15 still
    // fall inside the vector. The pointer is valid as long as the Profile lives.
    int32_t* data() { return all.data() + kGuard; }
    int32_t operator[](long i) const { return all[size_t(i + kGuard)]; }
    bool GuardsZero() const {
        return std::all_of(all.begin(), all.begin() + kGuard, [](int32_t v) { return v == 0; }) &&
               std::all_of(all.end() - kGuard, all.end(), [](int32_t v) { return v == 0; });
    }
};

// Half-open range. The start values of -1 are no valid result, so an output the function failed to
// write shows up in the comparisons.
struct Window {
    long first = -1, end = -1;
};

}  // namespace

/* ---- whole pages, strip by strip, as the content crop measures them ---- */

TEST(HistogramPage, FoundWindowHoldsTheDocumentWithinOneMcu) {
    constexpr long kWidth = 800, kHeight = 1000, kDpi = 200, kGap = 3;
    // Comes to 480 at 200 dpi. The smallest document side in the cases is 314 pixels, so a row
    // there reaches the threshold through the sum over neighbouring rows, not by its own count.
    const long threshold = long(2.4 * kDpi + 0.5);
    struct Case {
        const char* name;
        int background, document;
        const Order* order;
        long left, top, right, bottom;  /* document, right and bottom exclusive */
    };
    const Case cases[] = {
        {"gray page, dark document", 200, 50, nullptr, 120, 150, 680, 870},
        {"gray page, bright document with text", 30, 235, nullptr, 37, 301, 799, 999},
        {"RGB page", 200, 50, &kOrders[0], 203, 90, 517, 640},
        {"XRGB page", 30, 235, &kOrders[5], 5, 20, 790, 960},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const long channels = c.order ? c.order->channels : 1;
        // These live across the strip loop because the counts add up from call to call; they are
        // created anew for each case.
        Profile columns(kWidth), rows(kHeight), background(kWidth);
        // A fixed seed makes the noise the same in each run and for each case.
        uint32_t seed = 7;
        for (long y0 = 0; y0 < kHeight; y0 += 128) {
            /* The last strip is decoded with its rows rounded up to 16. */
            const long n = std::min(128L, ((kHeight - y0 + 15) / 16) * 16);
            Strip s(kWidth, n, channels);
            for (long y = 0; y < n; ++y) {
                for (long x = 0; x < kWidth; ++x) {
                    const long row = y0 + y;
                    seed = seed * 1103515245u + 12345u;
                    // The top three bits give 0 to 7, so the noise runs from -4 to 3. Two
                    // background pixels then differ by 7 at most, well below the difference of 20
                    // that the row gap rule counts.
                    int v = c.background + int(seed >> 29) - 4;  /* scanner noise */
                    if (x >= c.left && x < c.right && row >= c.top && row < c.bottom) {
                        v = c.document;
                        if (c.document > 128 && row % 24 < 3 && x % 9 < 6) v = 40;  /* text */
                    }
                    // Far from the background, so that fill taken for image rows would be counted
                    // and would also write past the end of the row profile.
                    if (row >= kHeight) v = 255 - c.background;  /* decoder fill below the page */
                    SetPixel(s, c.order, x, y, v);
                }
            }
            ASSERT_EQ(jpgPositionHistogram(s.bytes.data(), 8, channels, c.order ? c.order->seq : 0, kWidth,
                                           kHeight, s.stride, kDpi, kDpi, y0, n, kGap, columns.data(),
                                           rows.data(), background.data()),
                      imva::JPGMsg_Ok);
        }
        Window h, v;
        // The gap doubles as the half width of the search window, and the last number before the
        // outputs is the smallest span accepted, here 200.
        ASSERT_EQ(jpgGetPosition(columns.data(), kWidth, kGap, threshold, kDpi, &h.first, &h.end), imva::JPGMsg_Ok);
        ASSERT_EQ(jpgGetPosition(rows.data(), kHeight, kGap, threshold, kDpi, &v.first, &v.end), imva::JPGMsg_Ok);
        EXPECT_TRUE(columns.GuardsZero() && rows.GuardsZero());
        EXPECT_LE(h.first, c.left);
        // The result may be wider than the document, never narrower. In the dark gray case column
        // 117 is the first whose window of 3 to each side touches column 120, so the left edge is
        // found at 117 instead of 120.
        EXPECT_GE(h.first, std::max(0L, c.left - 16));
        EXPECT_GE(h.end, c.right);
        EXPECT_LE(h.end, std::min(kWidth, c.right + 16));
        EXPECT_LE(v.first, c.top);
        // The top edge moves out twice: rows 147 to 149 differ from the rows 3 below them, and the
        // window adds 3 more, so a document starting at row 150 is found from row 144.
        EXPECT_GE(v.first, std::max(0L, c.top - 16));
        EXPECT_GE(v.end, c.bottom);
        EXPECT_LE(v.end, std::min(kHeight, c.bottom + 16));
    }
}

/* ---- the background profile of the first strip ---- */

TEST(HistogramBackground, ReferenceLevelFromTheSideBands) {
    /* M = 50: m8 = 40, m6 = 30; bands [40, 170) and [230, 360) of 400 columns. */
    constexpr long kWidth = 400;
    struct Case {
        const char* name;
        long width;
        int (*column)(long x);  /* every row of the column holds this value */
        bool (*marked)(long x); /* expected -1 */
    };
    const Case cases[] = {
        {"quiet equal bands", kWidth, [](long x) { return x >= 180 && x < 220 ? 50 : 200; },
         [](long x) { return x >= 180 && x < 220; }},
        {"band means 24 apart: the left one rules", kWidth,
         [](long x) { return x >= 180 && x < 220 ? 50 : x < 200 ? 200 : 176; },
         [](long x) { return x >= 180; }},
        {"band means 20 apart: their average rules", kWidth,
         [](long x) { return x == 5 ? 214 : x == 6 ? 213 : x >= 180 && x < 220 ? 50 : x < 200 ? 200 : 180; },
         [](long x) { return x == 5 || (x >= 180 && x < 220); }},
        {"noisy left band: the right one rules", kWidth,
         [](long x) { return x >= 180 && x < 220 ? 50 : x < 200 ? (x % 2 ? 100 : 150) : 200; },
         [](long x) { return x < 220; }},
        {"noisy right band: the left one rules", kWidth,
         [](long x) { return x >= 180 && x < 220 ? 50 : x >= 200 ? (x % 2 ? 100 : 150) : 200; },
         [](long x) { return x >= 180; }},
        {"both bands noisy: nothing marked", kWidth,
         [](long x) { return x >= 180 && x < 220 ? 50 : (x % 2 ? 100 : 150); }, [](long) { return false; }},
        {"narrow image: nothing marked", 219, [](long x) { return x >= 180 && x < 200 ? 50 : 200; },
         [](long) { return false; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Strip s(c.width, 16, 1);
        for (long y = 0; y < 16; ++y) {
            for (long x = 0; x < c.width; ++x) SetPixel(s, nullptr, x, y, c.column(x));
        }
        // The 77 shows that the strip at row 0 overwrites the whole profile, even where nothing is
        // marked.
        Profile columns(c.width), rows(64), background(c.width, 77);
        ASSERT_EQ(jpgPositionHistogram(s.bytes.data(), 8, 1, 0, c.width, 64, s.stride, 50, 200, 0, 16, 4,
                                       columns.data(), rows.data(), background.data()),
                  imva::JPGMsg_Ok);
        for (long x = 0; x < c.width; ++x) {
            // A marked column loses its average and holds -1 instead, which switches the
            // background test off for it when counting.
            const int32_t expected = c.marked(x) ? -1 : c.column(x);
            ASSERT_EQ(background[x], expected) << "column " << x;
        }
        EXPECT_TRUE(background.GuardsZero());
    }
}

TEST(HistogramBackground, AveragedOverTheTopRowsOfTheFirstStripOnly) {
    /* H = 150: 8 sample rows (7.5 rounded). */
    Strip s(4, 16, 1);
    for (long y = 0; y < 16; ++y) {
        // The zero rows from 8 on would pull the averages far down if a ninth row were sampled.
        // Column 3 sums to 812, and (812 + 4) / 8 gives 102.
        for (long x = 0; x < 4; ++x) SetPixel(s, nullptr, x, y, y < 8 ? int(100 + x * (y % 2)) : 0);
    }
    Profile columns(4), rows(64), background(4);
    ASSERT_EQ(jpgPositionHistogram(s.bytes.data(), 8, 1, 0, 4, 64, s.stride, 50, 150, 0, 16, 4, columns.data(),
                                   rows.data(), background.data()),
              imva::JPGMsg_Ok);
    /* Column x holds 100 and 100 + x in turn: (8 * 100 + 4x + 4) / 8. */
    for (long x = 0; x < 4; ++x) EXPECT_EQ(background[x], (800 + 4 * x + 4) / 8) << x;

    /* A later strip uses the profile but leaves it alone. */
    const std::vector<int32_t> kept = background.all;
    ASSERT_EQ(jpgPositionHistogram(s.bytes.data(), 8, 1, 0, 4, 64, s.stride, 50, 150, 16, 16, 4, columns.data(),
                                   rows.data(), background.data()),
              imva::JPGMsg_Ok);
    EXPECT_EQ(background.all, kept);
}

/* ---- counting ---- */

TEST(HistogramCounting, BackgroundAndRowGapRules) {
    /* Rows 16..23 of a 64-row image, row gap 2; the strip below row 16
     * leaves the background alone. */
    const int values[3][8] = {
        {140, 139, 139, 139, 139, 139, 60, 61},   /* background 100 */
        {100, 100, 100, 100, 100, 100, 100, 160}, /* background 100 */
        {100, 100, 120, 119, 100, 100, 0, 0},     /* not background */
    };
    Strip s(3, 8, 1);
    for (long x = 0; x < 3; ++x) {
        for (long y = 0; y < 8; ++y) SetPixel(s, nullptr, x, y, values[x][y]);
    }
    struct Case {
        const char* name;
        bool withBackground;
        std::vector<int32_t> columns;  /* counts added */
        std::vector<int32_t> rows;     /* rows 16..23 */
    };
    const Case cases[] = {
        {"background test on", true, {4, 2, 4}, {2, 0, 1, 0, 2, 3, 1, 1}},
        {"row gap only", false, {2, 1, 4}, {1, 0, 1, 0, 2, 3, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starting at 5 instead of 0 shows that the function adds to the profiles and does not
        // reset them.
        Profile columns(3, 5), rows(64, 5), background(3);
        background.data()[0] = background.data()[1] = 100;
        background.data()[2] = -1;
        ASSERT_EQ(jpgPositionHistogram(s.bytes.data(), 8, 1, 0, 3, 64, s.stride, 50, 200, 16, 8, 2, columns.data(),
                                       rows.data(), c.withBackground ? background.data() : nullptr),
                  imva::JPGMsg_Ok);
        for (long x = 0; x < 3; ++x) EXPECT_EQ(columns[x], 5 + c.columns[size_t(x)]) << "column " << x;
        for (long y = 0; y < 64; ++y) {
            const int32_t added = y >= 16 && y < 24 ? c.rows[size_t(y - 16)] : 0;
            EXPECT_EQ(rows[y], 5 + added) << "row " << y;
        }
        EXPECT_TRUE(columns.GuardsZero() && rows.GuardsZero());
    }
}

TEST(HistogramCounting, ColourCountsByLuminance) {
    constexpr long kWidth = 16, kRows = 12, kGap = 2;
    // Two rows further down the value changes by +74 or, when the remainder wraps, by -16. The
    // first is counted and the second is not, so the counts depend on the exact luminance.
    auto luma = [](long x, long y) { return int((y * 37 + x * 11) % 90 + 80); };
    auto run = [&](const Order* o, Profile& columns, Profile& rows) {
        Strip s(kWidth, kRows, o ? o->channels : 1);
        for (long y = 0; y < kRows; ++y) {
            for (long x = 0; x < kWidth; ++x) SetPixel(s, o, x, y, luma(x, y));
        }
        return jpgPositionHistogram(s.bytes.data(), 8, s.channels, o ? o->seq : 0, kWidth, 40, s.stride, 50, 200,
                                    8, kRows, kGap, columns.data(), rows.data(), nullptr);
    };
    Profile grayColumns(kWidth), grayRows(40);
    ASSERT_EQ(run(nullptr, grayColumns, grayRows), imva::JPGMsg_Ok);
    long total = 0;
    for (long x = 0; x < kWidth; ++x) total += grayColumns[x];
    // Keeps the comparison below meaningful: the gray counts must be neither nearly empty nor the
    // full 16 * 10 pixels that have a partner row.
    ASSERT_GT(total, 20);
    ASSERT_LT(total, kWidth * (kRows - kGap));
    for (const Order& o : kOrders) {
        SCOPED_TRACE(testing::Message() << o.channels << " channels, sequence " << o.seq);
        Profile columns(kWidth), rows(40);
        ASSERT_EQ(run(&o, columns, rows), imva::JPGMsg_Ok);
        EXPECT_EQ(columns.all, grayColumns.all);
        EXPECT_EQ(rows.all, grayRows.all);
    }
}

TEST(HistogramCounting, StripNearTheEnd) {
    /* 40 rows; a strip of 16 buffered rows from row 32 holds 8 rows of the
     * image and 8 rows of decoder fill that must not be compared. */
    Strip s(8, 16, 1);
    for (long y = 0; y < 16; ++y) {
        for (long x = 0; x < 8; ++x) SetPixel(s, nullptr, x, y, y < 8 ? 100 : 0);
    }
    Profile columns(8), rows(40), background(8, 100);
    ASSERT_EQ(jpgPositionHistogram(s.bytes.data(), 8, 1, 0, 8, 40, s.stride, 50, 200, 32, 16, 4, columns.data(),
                                   rows.data(), background.data()),
              imva::JPGMsg_Ok);
    // Rows 32 to 35 equal their partners and the background. Had the fill been used, rows 36 to 39
    // would differ from it by 100 and the fill rows would differ from the background.
    EXPECT_EQ(columns.all, Profile(8).all);
    EXPECT_EQ(rows.all, Profile(40).all);

    /* From row 36 on no row has a partner 4 rows below inside the image:
     * nothing is done, whatever the other arguments. */
    for (const long first : {36L, 39L, 50L}) {
        EXPECT_EQ(jpgPositionHistogram(nullptr, 0, 2, 9, 0, 40, 0, 0, 0, first, 0, 4, nullptr, nullptr, nullptr),
                  imva::JPGMsg_Ok);
    }
}

TEST(HistogramCounting, WrongParameters) {
    Strip s(8, 16, 3);
    Profile columns(8, 3), rows(40, 3), background(8, 3);
    struct Case {
        const char* name;
        const uint8_t* pixels;
        long bits, channels, seq, width, height, stride, margin, ref, first, rows, gap;
        bool columns, rowsGiven;
    };
    const uint8_t* p = s.bytes.data();
    const long st = s.stride;
    const Case cases[] = {
        {"no pixels", nullptr, 8, 3, 0, 8, 40, st, 50, 200, 0, 16, 4, true, true},
        {"16 bits", p, 16, 3, 0, 8, 40, st, 50, 200, 0, 16, 4, true, true},
        {"2 channels", p, 8, 2, 0, 8, 40, st, 50, 200, 0, 16, 4, true, true},
        {"sequence 6", p, 8, 3, 6, 8, 40, st, 50, 200, 0, 16, 4, true, true},
        {"sequence -1", p, 8, 3, -1, 8, 40, st, 50, 200, 0, 16, 4, true, true},
        {"width 0", p, 8, 3, 0, 0, 40, st, 50, 200, 0, 16, 4, true, true},
        {"height 0", p, 8, 3, 0, 8, 0, st, 50, 200, -8, 16, 4, true, true},
        {"short lines", p, 8, 3, 0, 8, 40, 23, 50, 200, 0, 16, 4, true, true},
        {"margin 0", p, 8, 3, 0, 8, 40, st, 0, 200, 0, 16, 4, true, true},
        {"reference height 0", p, 8, 3, 0, 8, 40, st, 50, 0, 0, 16, 4, true, true},
        {"negative first row", p, 8, 3, 0, 8, 40, st, 50, 200, -1, 16, 4, true, true},
        {"no rows", p, 8, 3, 0, 8, 40, st, 50, 200, 0, 0, 4, true, true},
        {"gap 0", p, 8, 3, 0, 8, 40, st, 50, 200, 0, 16, 0, true, true},
        {"gap as tall as the strip", p, 8, 3, 0, 8, 40, st, 50, 200, 0, 16, 16, true, true},
        {"no column profile", p, 8, 3, 0, 8, 40, st, 50, 200, 0, 16, 4, false, true},
        {"no row profile", p, 8, 3, 0, 8, 40, st, 50, 200, 0, 16, 4, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(jpgPositionHistogram(c.pixels, c.bits, c.channels, c.seq, c.width, c.height, c.stride, c.margin,
                                       c.ref, c.first, c.rows, c.gap, c.columns ? columns.data() : nullptr,
                                       c.rowsGiven ? rows.data() : nullptr, background.data()),
                  imva::JPGMsg_WrongArg);
        // A refused call must leave all three profiles, guards included, as they were filled.
        EXPECT_EQ(columns.all, Profile(8, 3).all);
        EXPECT_EQ(rows.all, Profile(40, 3).all);
        EXPECT_EQ(background.all, Profile(8, 3).all);
    }
}

/* ---- the extent in one profile ---- */

TEST(HistogramPosition, WindowedSearch) {
    constexpr long kN = 20;
    struct Case {
        const char* name;
        std::vector<std::pair<long, int32_t>> entries;  /* position, count */
        long halfWidth, threshold, minSpan;
        long first, end;
    };
    std::vector<std::pair<long, int32_t>> block;
    for (long i = 5; i < 15; ++i) block.push_back({i, 10});
    const Case cases[] = {
        {"block, no window", block, 0, 10, 1, 5, 15},
        {"spike spreads over the window", {{10, 30}}, 2, 30, 1, 8, 13},
        {"window sums of neighbours", {{9, 10}, {11, 10}}, 1, 20, 1, 10, 11},
        {"nothing reaches the threshold", block, 0, 11, 1, 0, kN},
        {"span shorter than the minimum", block, 0, 10, 11, 0, kN},
        {"span just the minimum", block, 0, 10, 10, 5, 15},
        {"first entry through the margin", {{0, 50}}, 3, 50, 1, 0, 4},
        {"last entry through the margin", {{kN - 1, 50}}, 3, 50, 1, kN - 4, kN},
        {"threshold 0", {}, 2, 0, 1, 0, kN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Profile p(kN);
        for (const auto& e : c.entries) p.data()[e.first] = e.second;
        Window w;
        EXPECT_EQ(jpgGetPosition(p.data(), kN, c.halfWidth, c.threshold, c.minSpan, &w.first, &w.end),
                  imva::JPGMsg_Ok);
        EXPECT_EQ(w.first, c.first);
        EXPECT_EQ(w.end, c.end);
    }
}

TEST(HistogramPosition, WrongParametersGiveTheFullRange) {
    Profile p(10, 1);
    struct Case {
        const char* name;
        const int32_t* profile;
        long n, k, t, s;
    };
    const Case cases[] = {
        {"no profile", nullptr, 10, 1, 1, 1}, {"length 0", p.data(), 0, 1, 1, 1},
        {"window -1", p.data(), 10, -1, 1, 1}, {"threshold -1", p.data(), 10, 1, -1, 1},
        {"span 0", p.data(), 10, 1, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Window w;
        EXPECT_EQ(jpgGetPosition(c.profile, c.n, c.k, c.t, c.s, &w.first, &w.end), imva::JPGMsg_WrongArg);
        EXPECT_EQ(w.first, 0);
        // With length 0 the full range is the empty one from 0 to 0.
        EXPECT_EQ(w.end, c.n);
    }
    Window w;
    // One missing output does not stop the other from receiving its end of the full range.
    EXPECT_EQ(jpgGetPosition(p.data(), 10, 1, 1, 1, nullptr, &w.end), imva::JPGMsg_WrongArg);
    EXPECT_EQ(w.end, 10);
    EXPECT_EQ(jpgGetPosition(p.data(), 10, 1, 1, 1, &w.first, nullptr), imva::JPGMsg_WrongArg);
    EXPECT_EQ(w.first, 0);
}
