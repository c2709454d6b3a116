/* The document edge search against its first version, kept in reference/:
 * the edge and foreground marks it ORs into a map that already holds marks,
 * on pages near and far from the background level, for widths around the
 * sixteen-pixel steps, padded and unpadded rows, margins wider than half the
 * page, noise levels on each side of the one that turns the lowest
 * threshold on, thresholds just below the largest sums, beyond any sum and
 * below zero, background levels outside the bytes' and 16 bits' range, at 1
 * and 8 threads. Unpadded pages end where an
 * unreadable memory page begins, so a read or write past the last row
 * faults. */
#include <gtest/gtest.h>
#include <omp.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <random>
#include <vector>

#include "CDC/CDCEdgeProcessing.h"
#include "reference/DocEdgesReference.h"

namespace {

/* `bytes` bytes whose last one lies just before an unreadable page. */
class Guarded {
public:
    explicit Guarded(size_t bytes) {
        const size_t unit = size_t(sysconf(_SC_PAGESIZE));
        const size_t readable = (bytes + unit - 1) / unit * unit;
        size_ = readable + unit;
        base_ = static_cast<uint8_t*>(mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        EXPECT_NE(static_cast<void*>(base_), MAP_FAILED);
        EXPECT_EQ(mprotect(base_ + readable, unit, PROT_NONE), 0);
        data_ = base_ + readable - bytes;
    }
    ~Guarded() { munmap(base_, size_); }
    Guarded(const Guarded&) = delete;
    Guarded& operator=(const Guarded&) = delete;
    uint8_t* data() { return data_; }

private:
    uint8_t* base_ = nullptr;
    uint8_t* data_ = nullptr;
    size_t size_ = 0;
};

struct Params {
    int bgMarking, verticalPass, fixedMargin, margin, bgEnable, bgLum, noiseH, noiseV, bgLumL, bgLumR, lineBg;
};

/* A page around the background level: areas of small and large noise,
 * steps and dark blocks, so that every mark is set somewhere and not
 * everywhere. */
std::vector<uint8_t> Page(int w, int h, int level, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<uint8_t> p(size_t(w) * h);
    const int base = std::min(std::max(level, 0), 255);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int zone = ((x / 7) * 3 + (y / 5) * 5) % 7;
            int v = base;
            if (zone == 0) v += int(rng() % 9) - 4;
            else if (zone == 1) v += int(rng() % 121) - 60;
            else if (zone == 2) v = int(rng() % 256);
            else if (zone == 3) v = x % 11 < 5 ? base - 70 : base + 40;
            else if (zone == 4) v = (y % 9 < 4) ? 30 : 220;
            else if (zone == 5) v = (y % 4 < 2) ? 0 : 200 + x % 56;
            else v += int(rng() % 41) - 20;
            p[size_t(y) * w + x] = uint8_t(std::min(std::max(v, 0), 255));
        }
    return p;
}

std::vector<uint8_t> Run(bool reference, const Params& c, const uint8_t* src, int w, int h, int step, uint8_t* dst,
                         const std::vector<uint8_t>& marks, const std::vector<int>& lineA,
                         const std::vector<int>& lineB, int threads, int* status) {
    std::memcpy(dst, marks.data(), marks.size());
    omp_set_num_threads(threads);
    auto call = reference ? imva_reference::cdcGetDocEdges : imva::cdcGetDocEdges;
    *status = call(c.bgMarking, c.verticalPass, c.fixedMargin, c.margin, src, w, h, step, dst, w, h, step, c.bgEnable,
                   c.bgLum, c.noiseH, c.noiseV, c.bgLumL, c.bgLumR, c.lineBg, lineA.data(), lineB.data());
    return std::vector<uint8_t>(dst, dst + marks.size());
}

void Compare(const Params& c, int w, int h, int pad, unsigned seed) {
    SCOPED_TRACE(::testing::Message() << "width " << w << " height " << h << " pad " << pad << " marking "
                                      << c.bgMarking << c.bgEnable << " vertical " << c.verticalPass << " margin "
                                      << c.fixedMargin << "/" << c.margin << " level " << c.bgLum << " noise "
                                      << c.noiseH << "/" << c.noiseV << " lines " << c.lineBg);
    const int step = w + pad;
    const size_t bytes = size_t(step) * (h - 1) + size_t(w);
    const std::vector<uint8_t> page = Page(step, h, c.bgLum, seed);
    std::mt19937 rng(seed * 7 + 1);
    std::vector<uint8_t> marks(bytes);
    for (auto& m : marks) m = uint8_t(rng() % 4 == 0 ? (rng() & 0xE0) : 0);
    std::vector<int> lineA(static_cast<size_t>(w)), lineB(static_cast<size_t>(w));
    for (int x = 0; x < w; ++x) lineA[size_t(x)] = 40 + (x * 37) % 180, lineB[size_t(x)] = 250 - (x * 13) % 90;
    Guarded src(bytes), dst(bytes);
    std::memcpy(src.data(), page.data(), bytes);
    int wantStatus = 0, gotStatus = 0;
    const std::vector<uint8_t> want =
        Run(true, c, src.data(), w, h, step, dst.data(), marks, lineA, lineB, 1, &wantStatus);
    for (int threads : {1, 8}) {
        const std::vector<uint8_t> got =
            Run(false, c, src.data(), w, h, step, dst.data(), marks, lineA, lineB, threads, &gotStatus);
        EXPECT_EQ(gotStatus, wantStatus) << "threads " << threads;
        ASSERT_EQ(got, want) << "threads " << threads;
    }
    if (w >= 33 && h >= 23) {
        EXPECT_NE(want, marks) << "the page sets no mark: the case shows nothing";
    }
}

}  // namespace

TEST(DocEdgesEquality, EveryWidthMarginNoiseAndLevelAsTheFirstVersion) {
    const int widths[] = {1, 2, 3, 4, 5, 6, 17, 18, 19, 20, 21, 33, 34, 35, 36, 37, 50, 101, 263};
    const Params params[] = {
        /* bgMarking, vertical, fixed, margin, bgEnable, level, noiseH, noiseV, left, right, lines */
        {1, 1, 0, 0, 1, 200, 4, 4, 190, 210, 0},    {1, 1, 0, 0, 1, 200, 5, 5, 190, 210, 0},
        {1, 1, 1, 9, 1, 91, 12, 3, 80, 100, 0},     {1, 1, 0, 9, 1, 92, 3, 12, 80, 100, 0},
        {1, 0, 0, 3, 1, 128, 8, 8, 120, 130, 0},    {0, 1, 0, 2, 1, 128, 0, 0, 0, 0, 0},
        {1, 1, 0, 40, 1, 60, 20, 30, 50, 70, 0},    {1, 1, 0, 2, 0, 60, 20, 30, 50, 70, 0},
        {1, 1, 0, 5, 1, 180, 500, 500, 170, 190, 0}, {1, 1, 0, 5, 1, 180, -30, -40, 170, 190, 0},
        {1, 1, 0, 5, 1, 1200, 6, 6, 250, 250, 0},   {1, 1, 0, 5, 1, -1100, 6, 6, 5, 5, 0},
        {1, 1, 0, 5, 1, 1000, 6, 6, 250, 250, 0},   {1, 1, 0, 5, 1, -1000, -30, 6, 5, 5, 0},
        {1, 1, 0, 4, 1, 150, 10, 10, 140, 160, 1},  {1, 1, 0, 2, 1, 230, 40, 2, 220, 240, 0},
        {1, 1, 0, 3, 1, 120, 390, 266, 110, 130, 0}, {1, 1, 0, 3, 1, 65664, 6, 6, 250, 250, 0},
        {1, 1, 0, 3, 1, -65400, 6, 6, 5, 5, 0},
    };
    unsigned seed = 1;
    for (const Params& c : params)
        for (int w : widths)
            for (int h : {1, 2, 3, 23})
                for (int pad : {0, 13}) {
                    Compare(c, w, h, pad, seed++);
                    if (::testing::Test::HasFatalFailure()) return;
                }
}

TEST(DocEdgesEquality, ALargePageAsTheFirstVersion) {
    for (const Params& c : {Params{1, 1, 0, 6, 1, 205, 7, 9, 200, 210, 0}, Params{1, 1, 1, 0, 1, 40, 3, 3, 40, 45, 0}})
        for (int pad : {0, 3}) {
            Compare(c, 637, 211, pad, 77u + unsigned(pad));
            if (::testing::Test::HasFatalFailure()) return;
        }
}
