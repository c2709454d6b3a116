/* The lean runs of the deskewed page read the source in words and groups of
 * several pixels: each source row here ends where an unreadable memory page
 * begins, so that a read past a row's last byte faults, and the run's bytes
 * are checked against the bilinear sample of each pixel. Gray, colour of 3
 * and 4 bytes, widths that are and are not multiples of the group, a slope
 * up and down, a column step below and above one pixel, and on each side of
 * the widest step whose eight gray pixels span sixteen source bytes (and
 * whose eight colour pixels with their right neighbours span 32), runs
 * reaching the last source column. */
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "CDC/CDCLeanRun.h"

using namespace imva;

namespace {

/* A source row of `bytes` bytes whose last byte lies just before an unreadable page. */
class GuardedRow {
public:
    explicit GuardedRow(size_t bytes) {
        const size_t unit = size_t(sysconf(_SC_PAGESIZE));
        const size_t readable = (bytes + unit - 1) / unit * unit;
        size_ = readable + unit;
        base_ = static_cast<uint8_t*>(mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        EXPECT_NE(static_cast<void*>(base_), MAP_FAILED);
        EXPECT_EQ(mprotect(base_ + readable, unit, PROT_NONE), 0);
        row_ = base_ + readable - bytes;
    }
    ~GuardedRow() { munmap(base_, size_); }
    GuardedRow(const GuardedRow&) = delete;
    GuardedRow& operator=(const GuardedRow&) = delete;
    uint8_t* row() { return row_; }

private:
    uint8_t* base_ = nullptr;
    uint8_t* row_ = nullptr;
    size_t size_ = 0;
};

int Sample(int a, int b, int c, int d, int fx, int fy) {
    return ((128 - fy) * (128 - fx) * a + (128 - fy) * fx * b + fy * (128 - fx) * c + fy * fx * d) >> 14;
}

}  // namespace

TEST(LeanRunBounds, RunsToTheLastColumnReadNothingPastARow) {
    const struct {
        int sc, W, C, S;
    } cases[] = {
        {1, 13, 2048, 0},  {1, 64, 2040, 30},  {1, 101, 2100, -25}, {1, 9, 1500, 0},
        {1, 101, 4300, 0}, {1, 157, 4300, 20}, {1, 130, 4500, -10},
        {3, 13, 2048, 0},  {3, 64, 2040, 30},  {3, 101, 2100, -25}, {3, 3, 1024, 0},
        {3, 101, 2300, 0}, {3, 157, 2300, 20}, {3, 130, 2400, -10},
        {4, 13, 2048, 0},  {4, 64, 2040, 30},  {4, 101, 2100, -25}, {4, 2, 700, 0},
        {4, 101, 1700, 0}, {4, 157, 1700, 20}, {4, 130, 1800, -10},
    };
    const int sp[3] = {0, 1, 2}, dp[3] = {2, 1, 0};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "bytes " << c.sc << " width " << c.W << " step " << c.C << "," << c.S);
        constexpr int kRows = 4;
        std::vector<std::unique_ptr<GuardedRow>> rows;
        std::vector<const uint8_t*> lines;
        for (int y = 0; y < kRows; ++y) {
            rows.push_back(std::make_unique<GuardedRow>(size_t(c.W) * c.sc));
            for (int i = 0; i < c.W * c.sc; ++i) rows.back()->row()[i] = uint8_t(37 * i + 91 * y + 5);
            lines.push_back(rows.back()->row());
        }
        std::vector<uint16_t> map(size_t(c.W) + 1);
        for (int x = 0; x < c.W; ++x) map[size_t(x)] = uint16_t(x);
        map[size_t(c.W)] = uint16_t(c.W - 1);
        /* From row 1, half a row down, to the last pixel whose column lies in the source. */
        const int posX = 300, posY = 2048 + 1024;
        int count = 0;
        while ((posX + count * c.C) >> 11 < c.W && ((posY + count * c.S) >> 11) + 1 < kRows && count < 400) ++count;
        ASSERT_GE(count, 2);
        const CdcLeanRun run{lines.data(), map.data(), true, c.W, c.C, c.S, c.sc == 1 ? 1 : 3, 1, 128, 20};
        const int out = c.sc == 1 ? 1 : 3;
        std::vector<uint8_t> got(size_t(count) * out);
        std::vector<uint8_t> mask(static_cast<size_t>(count));
        if (c.sc == 1)
            cdcLeanGrayRun(run, posX, posY, got.data(), mask.data(), true, count);
        else
            cdcLeanColourRun(run, c.sc, sp, dp, posX, posY, got.data(), mask.data(), true, count);
        for (int k = 0; k < count; ++k) {
            const int x = posX + k * c.C, y = posY + k * c.S, cx = x >> 11, cy = y >> 11;
            const int fx = (x >> 4) - 128 * cx, fy = (y >> 4) - 128 * cy;
            const int c0 = map[size_t(cx)] * c.sc, c1 = map[size_t(cx) + 1] * c.sc;
            int v[3];
            for (int ch = 0; ch < (c.sc == 1 ? 1 : 3); ++ch) {
                const int j = c.sc == 1 ? 0 : sp[ch];
                v[ch] = Sample(lines[size_t(cy)][c0 + j], lines[size_t(cy)][c1 + j], lines[size_t(cy) + 1][c0 + j],
                               lines[size_t(cy) + 1][c1 + j], fx, fy);
                ASSERT_EQ(got[size_t(k) * out + (c.sc == 1 ? 0 : dp[ch])], v[ch]) << "pixel " << k << " channel " << ch;
            }
            const int level = c.sc == 1 ? v[0] : (612 * v[0] + 1202 * v[1] + 233 * v[2]) >> 11;
            ASSERT_EQ(mask[size_t(k)], std::abs(level - 128) < 20 ? 1 : 255) << "pixel " << k;
        }
    }
}
