/* The content-area code count: worked first rows, and areas of text, noise
 * and dither counted to the bit as libtiff codes them in Group 4. */
#include <gtest/gtest.h>

#include <vector>

#include "BP/BPG4.h"
#include "BP/BPState.h"
#include "G4Support.h"
#include "PageGenerator.h"
#include "TempDir.h"

namespace {

using namespace imva;

/* A page of one byte per pixel, 1 white, as row pointers. */
struct BytePage {
    int64_t width, height;
    std::vector<uint8_t> bytes;
    std::vector<uint8_t*> rows;
    BytePage(int64_t w, int64_t h) : width(w), height(h), bytes(size_t(w * h), 1), rows(size_t(h)) {
        for (int64_t y = 0; y < h; ++y) rows[size_t(y)] = &bytes[size_t(y * w)];
    }
    uint8_t& at(int64_t x, int64_t y) { return bytes[size_t(y * width + x)]; }
};

void Area(int64_t istr, int64_t iend, int64_t jstr, int64_t jend) {
    BPModuleState& s = BPState();
    s.istr = istr, s.iend = iend, s.jstr = jstr, s.jend = jend;
}

/* The count, found through the answer: the smallest reference size that it
 * stays below, less one. */
uint64_t Counted(const BytePage& p) {
    uint64_t lo = 1, hi = uint64_t(1) << 40;
    while (lo < hi) {
        const uint64_t mid = lo + (hi - lo) / 2;
        if (DoG4Coding(p.rows.data(), p.width, p.height, mid) == 1)
            hi = mid;
        else
            lo = mid + 1;
    }
    return lo - 1;
}

TEST(ContentAreaCode, FirstRowsAreRunCodesOnly) {
    const struct {
        const char* what;
        std::vector<int> runs; /* from white */
        uint64_t bits;
    } cases[] = {
        {"12 white", {12}, 6},
        {"4 white, 4 black, 4 white", {4, 4, 4}, 4 + 3 + 4},
        {"100 white: make-up 64 and 36", {100}, 5 + 8},
        {"2600 white: 2560 and 40", {2600}, 12 + 8},
        {"4 white, 70 black, 6 white", {4, 70, 6}, 4 + (10 + 4) + 4},
        {"a black start: an empty white run", {0, 3, 5}, 8 + 2 + 4},
        {"11 white and 1 black: ends in a change", {11, 1}, 0},
    };
    for (const auto& c : cases) {
        int64_t w = 0;
        for (int r : c.runs) w += r;
        BytePage p(w, 1);
        int64_t x = 0;
        for (size_t k = 0; k < c.runs.size(); ++k)
            for (int i = 0; i < c.runs[k]; ++i) p.at(x++, 0) = k % 2 == 0 ? 1 : 0;
        Area(0, 1, 0, w);
        EXPECT_EQ(Counted(p), c.bits) << c.what;
    }
    /* An empty area counts nothing: any reference above 0 is kept below. */
    BytePage p(20, 4);
    Area(3, 3, 0, 20);
    EXPECT_EQ(DoG4Coding(p.rows.data(), 20, 4, 1), 1);
    EXPECT_EQ(DoG4Coding(p.rows.data(), 20, 4, 0), 0);
}

/* The Group 4 bits of a bilevel page as libtiff codes it, end block
 * included: up to the last set bit of its strip. */
uint64_t LibtiffBits(const pagegen::Bilevel& page) {
    vexo_test::TempDir dir;
    const std::vector<uint8_t> raw = g4test::LibtiffEncode(dir.file("page.tif"), page);
    for (size_t i = raw.size(); i-- > 0;)
        for (int b = 0; b < 8; ++b)
            if (raw[i] & (1 << b)) return uint64_t(i) * 8 + uint64_t(8 - b);
    return 0;
}

TEST(ContentAreaCode, AreasCountAsLibtiffCodesThem) {
    /* Rows after the area's first are coded against the row above; the
     * first row of an area below row 0 against white, as Group 4 codes a
     * page's first row. The area's last two columns are white, so that no
     * row ends in a change. */
    /* A run of 2650 white before one black pixel takes the 2560 code. */
    pagegen::Bilevel longRun = pagegen::Blank(2700, 5, true);
    longRun.Set(2650, 2, false);
    const pagegen::Bilevel sources[] = {pagegen::TextPage(320, 160, 100, 3), pagegen::Noise(97, 60, 0.2, 4),
                                        pagegen::Dither(130, 50), pagegen::Checkerboard(66, 40, 3),
                                        pagegen::Noise(2700, 6, 0.02, 9), longRun};
    for (const auto& src : sources) {
        const struct {
            int64_t istr, iend, jstr, jend;
        } areas[] = {{1, src.height, 0, src.width},
                     {3, src.height - 2, 5, src.width - 4},
                     {1, 2, 0, src.width}};
        for (const auto& a : areas) {
            if (a.iend <= a.istr) continue;
            BytePage p(src.width, src.height);
            for (int64_t y = 0; y < src.height; ++y)
                for (int64_t x = 0; x < src.width; ++x) p.at(x, y) = src.White(int(x), int(y)) ? 1 : 0;
            for (int64_t y = 0; y < src.height; ++y) p.at(a.jend - 1, y) = p.at(a.jend - 2, y) = 1;
            /* The area alone, for libtiff. */
            pagegen::Bilevel area = pagegen::Blank(int(a.jend - a.jstr), int(a.iend - a.istr), true);
            for (int64_t y = a.istr; y < a.iend; ++y)
                for (int64_t x = a.jstr; x < a.jend; ++x) area.Set(int(x - a.jstr), int(y - a.istr), p.at(x, y) == 1);
            Area(a.istr, a.iend, a.jstr, a.jend);
            EXPECT_EQ(Counted(p), LibtiffBits(area) - 24)
                << src.width << "x" << src.height << " area " << a.istr << ".." << a.iend << ", " << a.jstr << ".."
                << a.jend;
        }
    }
}

TEST(ContentAreaCode, ARowEndingInAChangeIsLeftOut) {
    /* Row 1 ends black: it adds nothing, and row 2 is coded against row 0. */
    BytePage p(16, 3);
    for (int64_t x = 4; x < 8; ++x) p.at(x, 0) = p.at(x, 2) = 0;
    p.at(15, 1) = 0;
    Area(0, 3, 0, 16);
    /* Row 0 one-dimensionally: 4 white, 4 black, 8 white: 4 + 3 + 5 bits. */
    const uint64_t firstRow = 4 + 3 + 5;
    /* Row 2 repeats row 0: two vertical codes of one bit and the final one. */
    EXPECT_EQ(Counted(p), firstRow + 3);
}

TEST(ContentAreaCode, BoundsBeyondThePageAreClippedToIt) {
    /* Bounds left over from a larger page reach past this one: only the
     * page's own rows and columns are read, so the count is the page's. */
    BytePage p(16, 3);
    for (int64_t x = 4; x < 8; ++x) p.at(x, 0) = p.at(x, 2) = 0;
    Area(0, 3, 0, 16);
    const uint64_t page = Counted(p);
    Area(-2, 40, -5, 300);
    EXPECT_EQ(Counted(p), page);
}

}  // namespace
