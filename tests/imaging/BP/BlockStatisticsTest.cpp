/* The block statistics test of the first-generation decision: the block
 * limits on a case each side of them, the code-size estimate on pages whose
 * bits follow by hand, and the size classes at their limits. */
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "BP/BPContent.h"
#include "BP/BPG4.h"
#include "BP/BPState.h"
#include "core/ImvaDebug.h"
#include "TempDir.h"

namespace {

using namespace imva;

constexpr uint8_t kPaper = 230, kInk = 20;

/* The answer and the estimated code bits the test logs. */
struct Judged {
    int answer;
    int64_t bits;
};

Judged Judge(const std::vector<uint8_t>& page, int64_t w, int64_t h, int background = 100) {
    vexo_test::TempDir dir;
    DebugVarInitilize(9, dir.path().c_str());
    BPState().pageBackground = background;
    Judged j{statistics(page.data(), &w, &h, 300, 8), -1};
    SetDebugWord(0);
    const std::string log = vexo_test::ReadFile(dir.file("DebugLog.Log"));
    std::smatch m;
    if (std::regex_search(log, m, std::regex("g4Code=(-?\\d+)"))) j.bits = std::stoll(m[1].str());
    return j;
}

/* A 10 x 10 page (one block) whose rows are uniform levels. On it the
 * estimate is 9 bits while no row from row 1 on turns black, and 12 when
 * one black row follows a white one: a black row 0 costs nothing. */
std::vector<uint8_t> RowsPage(const std::vector<int>& levels) {
    std::vector<uint8_t> page;
    for (int v : levels) page.insert(page.end(), 10, uint8_t(v));
    return page;
}

TEST(BlockStatistics, BlockLimitsOnEachSide) {
    const struct {
        const char* what;
        std::vector<int> rows;
        int background;
        int64_t bits;
    } cases[] = {
        /* mean 199 below the mean limit, deviation 30: thresholded at m - 19 */
        {"mean 199", {209, 209, 109, 209, 209, 209, 209, 209, 209, 209}, 100, 12},
        {"mean 200", {210, 210, 110, 210, 210, 210, 210, 210, 210, 210}, 100, 9},
        /* deviations 10.2 and 9.9 against the second limit 10 (background up to 159) */
        {"deviation 10.2, limit 10", {150, 150, 116, 150, 150, 150, 150, 150, 150, 150}, 159, 12},
        {"deviation 9.9, limit 10", {150, 150, 117, 150, 150, 150, 150, 150, 150, 150}, 159, 9},
        {"deviation 10.2, limit 20", {150, 150, 116, 150, 150, 150, 150, 150, 150, 150}, 160, 9},
        /* deviations 20.1 and 19.8 against the limit 20 (background above 159) */
        {"deviation 20.1, limit 20", {190, 190, 123, 190, 190, 190, 190, 190, 190, 190}, 200, 12},
        {"deviation 19.8, limit 20", {190, 190, 124, 190, 190, 190, 190, 190, 190, 190}, 200, 9},
        /* mean 220 and 221: only the contrast hi + E - D - lo can make matter */
        {"contrast 201", {241, 241, 40, 241, 241, 241, 241, 241, 241, 241}, 100, 12},
        {"contrast 200", {241, 241, 41, 241, 241, 241, 241, 241, 241, 241}, 100, 9},
        /* quartiles 100 and 150 (E - D 50): threshold m - 9 = 95 with m 104 */
        {"E - D 50, level m - 10", {0, 100, 94, 100, 100, 100, 100, 150, 150, 150}, 100, 12},
        {"E - D 50, level m - 9", {0, 100, 95, 100, 100, 100, 100, 150, 150, 150}, 100, 9},
        /* quartiles 100 and 149 (E - D 49): threshold m - 19 */
        {"E - D 49, level m - 10", {0, 100, 94, 100, 100, 100, 100, 149, 149, 149}, 100, 9},
        {"E - D 49, level m - 20", {0, 100, 83, 100, 100, 100, 100, 149, 149, 149}, 100, 12},
        {"E - D 49, level m - 19", {0, 100, 84, 100, 100, 100, 100, 149, 149, 149}, 100, 9},
    };
    for (const auto& c : cases) {
        const Judged j = Judge(RowsPage(c.rows), 10, 10, c.background);
        EXPECT_EQ(j.bits, c.bits) << c.what;
        EXPECT_EQ(j.answer, c.bits < 10 ? 1 : 0) << c.what; /* blank below 10 x 10 / 10 */
    }
}

TEST(BlockStatistics, TheDeviationLimitOfContrastyBlocks) {
    /* Blocks of 20 x 20 (pages of at least 3000 pixels a side) of level 128
     * whose only outliers lie 101 levels either side: a contrast of 202. One
     * pair gives a deviation of 7.1 and keeps the block white; two pairs
     * give 10.1, and the darker outliers turn black. The background 200
     * puts the second deviation limit (20) above both. */
    const int n = 3000;
    for (auto [pairs, bits] : {std::pair<int, int64_t>{1, n - 1}, {2, n - 1 + 6}}) {
        std::vector<uint8_t> page(size_t(n) * n, 128);
        for (int k = 0; k < pairs; ++k) {
            page[size_t(5 + 2 * k) * n + 5] = 27;
            page[size_t(5 + 2 * k) * n + 6] = 229;
        }
        EXPECT_EQ(Judge(page, n, n, 200).bits, bits) << pairs << " pairs";
    }
}

/* A page of paper with stripe rows 1 .. K (ink where x mod 4 is 2 or 3)
 * and S specks (column 5) in every other row from K + 2 on. */
std::vector<uint8_t> StripePage(int w, int h, int K, int S) {
    std::vector<uint8_t> page(size_t(w) * h, kPaper);
    for (int y = 1; y <= K; ++y)
        for (int x = 0; x < w; ++x)
            if (x % 4 >= 2) page[size_t(y) * w + x] = kInk;
    for (int s = 0; s < S; ++s) page[size_t(K + 2 + 2 * s) * w + 5] = kInk;
    return page;
}

/* Its estimate by hand. Row 1, against white, ends at its first change: 4.
 * A stripe row against the same row passes every stripe (4 bits) but a last
 * one that reaches the row's end, which is vertical (1). A speck row
 * against white: 4; any other white row: 1. */
int64_t StripeBits(int w, int h, int K, int S) {
    const int64_t stripes = (w + 1) / 4;
    const bool endsOnInk = (w - 1) % 4 >= 2;
    const int64_t stripeRow = 4 * (stripes - 1) + (endsOnInk ? 1 : 4);
    return 4 + stripeRow * (K - 1) + 4 * S + (h - 1 - K - S);
}

TEST(BlockStatistics, SizeClassesAtTheirLimits) {
    const struct {
        const char* what;
        int w, h, K, S;
        int64_t bits;
        int answer;
    } cases[] = {
        {"over 999 wide: 24575 is blank", 1000, 1200, 23, 487, 24575, 1},
        {"over 999 wide: 24576 is not", 1000, 1201, 23, 487, 24576, 0},
        {"1000 wide, 20000: the first class", 1000, 600, 20, 158, 20000, 1},
        {"999 wide, 20000: the third class", 999, 600, 20, 158, 20000, 0},
        {"1000 high: the first class", 600, 1000, 30, 80, 18526, 1},
        {"999 high: the third class", 600, 999, 30, 80, 18525, 0},
        {"800 x 600: 16383 is blank", 800, 600, 20, 219, 16383, 1},
        {"800 x 601: 16384 is not", 800, 601, 20, 219, 16384, 0},
        {"500 x 203: one below a tenth of the page", 500, 203, 21, 8, 10149, 1},
        {"500 x 205: a tenth of the page", 500, 205, 21, 41, 10250, 0},
        {"501 x 205: over 500 wide, the fourth class", 501, 205, 21, 41, 10310, 1},
        {"200 x 501: over 500 high, the fourth class", 200, 501, 48, 150, 10165, 1},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(StripeBits(c.w, c.h, c.K, c.S), c.bits) << c.what;
        const Judged j = Judge(StripePage(c.w, c.h, c.K, c.S), c.w, c.h);
        EXPECT_EQ(j.bits, c.bits) << c.what;
        EXPECT_EQ(j.answer, c.answer) << c.what;
    }
}

TEST(BlockStatistics, ALastRowThatStartsABandIsWhite) {
    /* A black last row is left out when a band of blocks starts on it: with
     * blocks of 10 (pages up to 1000 a side) at row 100 of 101, with blocks
     * of min / 150 at row 1057 of 1058 for 1051 wide (blocks of 7) and at
     * row 1002 of 1003 for 1001 wide (blocks of 6). One row more and the
     * black row lies inside its band, where it costs 4 bits instead of 1. */
    const struct {
        int w, h;
        int64_t bits;
    } cases[] = {{300, 101, 100}, {300, 102, 101 + 3}, {1051, 1058, 1057}, {1051, 1059, 1058 + 3},
                 {1001, 1003, 1002}, {1001, 1004, 1003 + 3}};
    for (const auto& c : cases) {
        std::vector<uint8_t> page(size_t(c.w) * c.h, kPaper);
        const int row = c.bits == c.h - 1 ? c.h - 1 : c.h - 2;
        for (int x = 0; x < c.w; ++x) page[size_t(row) * c.w + x] = kInk;
        EXPECT_EQ(Judge(page, c.w, c.h).bits, c.bits) << c.w << " x " << c.h;
    }
}

TEST(BlockStatistics, EmptyPagesGoThroughTheSizeClasses) {
    /* Without columns every row from row 1 on adds 1; without rows nothing
     * is counted. The size classes then decide. Negative sizes, whose
     * product would pass for a page, are blank before anything is read
     * (no count). */
    const struct {
        int64_t w, h, bits;
        int answer;
    } cases[] = {{0, 100, 99, 0}, {0, 2000, 1999, 1}, {100, 0, 0, 0}, {1200, 0, 0, 1}, {-10, -10, -1, 1}, {-1, 50, -1, 1}};
    const std::vector<uint8_t> none(1, kPaper);
    for (const auto& c : cases) {
        const Judged j = Judge(none, c.w, c.h);
        EXPECT_EQ(j.bits, c.bits) << c.w << " x " << c.h;
        EXPECT_EQ(j.answer, c.answer) << c.w << " x " << c.h;
    }
}

}  // namespace
