/* The two-input reduction against its first version, kept in reference/:
 * gray and colour strips of 3 and 4 bytes a pixel in both channel orders,
 * with and without the chrominance plane, the line-pair reduction, a column
 * map that sends bad columns to their neighbours, compensations that push
 * the luminance past both ends, kept lines above the strip given or stood
 * in for, the strip as line pointers or one block, whole and fractional
 * steps, odd widths, at 1 and 8 threads. Every source line ends where an
 * unreadable memory page begins, so a read past a line faults. */
#include <gtest/gtest.h>
#include <omp.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "CDC/CDCResizeImage.h"
#include "reference/ResizeTwoInputsReference.h"

namespace {

/* `bytes` bytes whose last one lies just before an unreadable page. */
class Guarded {
public:
    // Rounds the size up to whole pages, adds one page without access and places the data against
    // it. With 4096-byte pages, 903 bytes take one readable page and start at offset 3193, so byte
    // 902 is the last of that page and byte 903 faults. The start is therefore not aligned in
    // general, and a read shortly before it is not caught.
    explicit Guarded(size_t bytes) {
        const size_t unit = size_t(sysconf(_SC_PAGESIZE));
        const size_t readable = (bytes + unit - 1) / unit * unit;
        size_ = readable + unit;
        base_ = static_cast<uint8_t*>(mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        EXPECT_NE(static_cast<void*>(base_), MAP_FAILED);
        EXPECT_EQ(mprotect(base_ + readable, unit, PROT_NONE), 0);
        data_ = base_ + readable - bytes;
    }
    // size_ includes the unreadable page, so the whole mapping is released at once.
    ~Guarded() { munmap(base_, size_); }
    // A copy would unmap the same pages a second time. The tests hold these objects through
    // unique_ptr, which lets a growing vector move the pointers without touching the mappings.
    Guarded(const Guarded&) = delete;
    Guarded& operator=(const Guarded&) = delete;
    uint8_t* data() { return data_; }

private:
    uint8_t* base_ = nullptr;
    uint8_t* data_ = nullptr;
    size_t size_ = 0;
};

// The rows of the case table fill these fields by position, so a change of order here must be made
// there too.
struct Case {
    int channels, sequence, width, prior, lines;
    float step;
    bool chr, linePair, badColumns, comp, givenPrior, block, lum;
};

// What one run leaves behind: its status, the three output planes and the two output lines of the
// line-pair reduction.
struct Planes {
    int status = 0;
    std::vector<uint8_t> org, lum, chr;
    std::vector<int> outA, outB;
};

// Builds the inputs of a case once, runs the reference on them with one thread, then runs the
// current version with 1 and 8 threads and expects the same status and the same contents in all
// five outputs.
void Compare(const Case& c) {
    SCOPED_TRACE(::testing::Message() << "channels " << c.channels << " order " << c.sequence << " width " << c.width
                                      << " prior " << c.prior << " lines " << c.lines << " step " << c.step
                                      << " chr " << c.chr << " pair " << c.linePair << " bad " << c.badColumns
                                      << " comp " << c.comp << " given prior " << c.givenPrior << " block "
                                      << c.block << " lum " << c.lum);
    const int stride = c.width * c.channels;
    // The seed comes from the case alone, so a failure repeats with the same data. Cases that
    // agree in width, channels and line count get the same seed.
    std::mt19937 rng(unsigned(c.width * 31 + c.channels * 7 + c.lines));
    /* Each line its own guarded block; the block case one guarded block. */
    std::vector<std::unique_ptr<Guarded>> keep;
    std::vector<const uint8_t*> lines(size_t(c.lines));
    auto fill = [&](uint8_t* p, size_t n) {
        // About a quarter of the bytes are random over 0 to 255; the others follow a repeating
        // ramp within 96 to 159, giving mid-range values broken by outliers.
        for (size_t i = 0; i < n; ++i) p[i] = uint8_t(rng() % 4 == 0 ? rng() & 255 : 96 + (i * 7) % 64);
    };
    uint8_t* block = nullptr;
    if (c.block) {
        // In a block the lines follow one another, so only the last one ends at the unreadable
        // page.
        keep.push_back(std::make_unique<Guarded>(size_t(stride) * c.lines));
        block = keep.back()->data();
        fill(block, size_t(stride) * c.lines);
    } else {
        for (int i = 0; i < c.lines; ++i) {
            keep.push_back(std::make_unique<Guarded>(size_t(stride)));
            fill(keep.back()->data(), size_t(stride));
            lines[size_t(i)] = keep.back()->data();
        }
    }
    uint8_t* prior = nullptr;
    // Without a given buffer the pointer stays null, but the count of prior lines is still passed
    // on, which makes the reduction stand in for them.
    if (c.givenPrior && c.prior > 0) {
        keep.push_back(std::make_unique<Guarded>(size_t(stride) * c.prior));
        prior = keep.back()->data();
        fill(prior, size_t(stride) * c.prior);
    }
    // The table runs 16 entries past the width, and those entries repeat the last column, so an
    // index beyond the line still leads to a valid source column.
    std::vector<uint16_t> map(size_t(c.width) + 16);
    for (int i = 0; i < c.width + 16; ++i) map[size_t(i)] = uint16_t(std::min(i, c.width - 1));
    // Columns 1, 6, 11 and so on are read from their left neighbour; at width 2 this sends column
    // 1 to column 0.
    if (c.badColumns)
        for (int i = 1; i < c.width; i += 5) map[size_t(i)] = uint16_t(i - 1);
    std::vector<int> comp(size_t(c.width));
    // Compensations lie between -150 and 150, enough to carry the ramp values of 96 to 159 below 0
    // or above 255.
    for (int& v : comp) v = int(rng() % 301) - 150;
    std::vector<int> lineA(size_t(c.width)), lineB(size_t(c.width));
    for (int i = 0; i < c.width; ++i) lineA[size_t(i)] = int(rng() % 256), lineB[size_t(i)] = -int(rng() % 256);
    int W = 0, H = 0;
    // The height counts the prior lines together with the strip, so the output planes have room
    // for rows that begin in the prior lines.
    ASSERT_EQ(imva::cdcGetResizeInfo(c.width, c.prior + c.lines, c.prior + c.lines, 0, &W, &H, nullptr, nullptr,
                                     c.step, c.step),
              1);
    // Each run starts from fresh outputs with the same fill, 7 in the planes and -1 in the lines.
    // Outputs that a case does not ask for are compared as well, so a stray write to them by one
    // version shows up.
    auto run = [&](bool reference, int threads) {
        Planes p;
        p.org.assign(size_t(W) * H, 7);
        p.lum.assign(size_t(W) * H, 7);
        p.chr.assign(size_t(W) * H, 7);
        p.outA.assign(size_t(W), -1);
        p.outB.assign(size_t(W), -1);
        imva::CdcTwoInputs a{};
        a.chrominance = c.chr;
        a.prior = prior;
        // Exactly one of lines and block is set; the other is null.
        a.lines = c.block ? nullptr : lines.data();
        a.block = block;
        a.map = c.badColumns ? map.data() : nullptr;
        a.org = p.org.data();
        a.lum = c.lum ? p.lum.data() : nullptr;
        a.chr = p.chr.data();
        a.comp = c.comp ? comp.data() : nullptr;
        a.linePair = c.linePair;
        a.lineA = lineA.data();
        a.outA = p.outA.data();
        a.lineB = lineB.data();
        a.outB = p.outB.data();
        a.cbStep = 3, a.crStep = -2;
        a.channels = c.channels;
        a.sequence = c.sequence;
        a.width = c.width;
        a.priorLines = c.prior;
        a.lines_ = c.lines;
        a.stride = stride;
        a.outWidth = W;
        a.outHeight = H;
        a.outStride = W;
        a.scaleX = a.scaleY = c.step;
        // The setting outlasts the call, so it is made before each run; otherwise the reference
        // would run with the 8 threads left by the previous case.
        omp_set_num_threads(threads);
        p.status = reference ? imva_reference::cdcResizeFromTwoInputs(a) : imva::cdcResizeFromTwoInputs(a);
        return p;
    };
    const Planes want = run(true, 1);
    // The reference has to succeed, as two runs that failed alike would otherwise count as equal.
    ASSERT_EQ(want.status, 1);
    for (int threads : {1, 8}) {
        const Planes got = run(false, threads);
        EXPECT_EQ(got.status, want.status) << "threads " << threads;
        EXPECT_EQ(got.org, want.org) << "threads " << threads;
        EXPECT_EQ(got.lum, want.lum) << "threads " << threads;
        EXPECT_EQ(got.chr, want.chr) << "threads " << threads;
        EXPECT_EQ(got.outA, want.outA) << "threads " << threads;
        EXPECT_EQ(got.outB, want.outB) << "threads " << threads;
    }
}

}  // namespace

TEST(ResizeTwoInputsEquality, EveryLayoutStepAndPlaneAsTheFirstVersion) {
    // As an example, the last row is 9 pixels of 4 bytes, a stride of 36, with 12 lines in one
    // block of 432 bytes, no prior lines, bad columns mapped and no luminance plane.
    const Case cases[] = {
        /* channels, order, width, prior, lines, step, chr, pair, bad, comp, given prior, block, lum */
        {1, 0, 301, 7, 52, 3.0f, false, false, false, false, true, false, true},
        {1, 0, 301, 7, 52, 3.0f, false, false, true, true, true, false, true},
        {1, 0, 302, 0, 40, 3.0f, false, false, true, true, false, true, true},
        {1, 0, 211, 9, 40, 3.0f, false, false, false, true, false, false, true},
        {1, 0, 211, 9, 40, 1.5f, false, false, true, true, false, true, true},
        {1, 0, 97, 3, 31, 2.0f, false, false, true, true, true, false, false},
        {1, 0, 10, 0, 10, 0.5f, false, false, true, true, false, false, true},
        {1, 0, 4, 1, 9, 3.0f, false, false, false, true, true, false, true},
        {1, 0, 1, 0, 5, 0.5f, false, false, false, true, false, false, true},
        {1, 0, 2, 0, 5, 0.5f, false, false, true, true, false, true, true},
        {1, 0, 301, 7, 52, 3.0f, false, true, true, true, true, false, true},
        {1, 0, 255, 2, 33, 1.5f, false, true, false, true, false, true, true},
        {3, 0, 301, 7, 52, 3.0f, false, false, true, true, true, false, true},
        {3, 1, 301, 7, 52, 3.0f, true, false, true, true, true, false, true},
        {3, 1, 211, 0, 40, 1.5f, true, true, true, true, false, true, true},
        {4, 0, 173, 5, 30, 3.0f, true, false, true, true, true, false, true},
        {4, 1, 173, 5, 30, 2.0f, false, true, false, true, false, false, true},
        {4, 1, 9, 0, 12, 3.0f, true, false, true, true, false, true, false},
    };
    for (const Case& c : cases) {
        Compare(c);
        // A fatal assertion leaves only Compare, so the loop has to ask for it and stop. Mere
        // differences in the outputs are not fatal, and the remaining cases still run.
        if (::testing::Test::HasFatalFailure()) return;
    }
}
