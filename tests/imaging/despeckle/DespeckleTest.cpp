/* The despeckle against a brute-force window count written here: every
 * pixel whose clipped (2r + 1)^2 window holds at most `dots` black pixels
 * of the original page turns white. */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "despeckle/Despeckle.h"
#include "core/ImvaDebug.h"
#include "core/ImvaMemory.h"
#include "Imvara.h"

namespace {

// Pixels and padding share the bits vector, whose size must be bpl() * h; the accessors do not
// check coordinates.
struct Page {
    uint32_t w, h;
    std::vector<uint8_t> bits;  /* (w + 7) / 8 bytes a row, MSB first */
    uint32_t bpl() const { return (w + 7) / 8; }
    // Pixel 10 is in byte 1 at shift 7 - 2 = 5. y is widened before the multiplication so that the
    // index is not computed in 32 bits.
    int Bit(uint32_t x, uint32_t y) const { return (bits[size_t(y) * bpl() + x / 8] >> (7 - x % 8)) & 1; }
    void SetBit(uint32_t x, uint32_t y, int v) {
        uint8_t& b = bits[size_t(y) * bpl() + x / 8];
        // For pixel 10 the mask is 0x80 >> 2 = 0x20. Only that bit changes, so neighbours and
        // padding keep their values.
        const uint8_t m = uint8_t(0x80u >> (x % 8));
        b = v ? uint8_t(b | m) : uint8_t(b & ~m);
    }
};

/* Random black pixels with the given density; padding bits are junk. */
Page Noise(uint32_t w, uint32_t h, double black, bool zeroIsBlack, uint32_t seed) {
    Page p{w, h, std::vector<uint8_t>(size_t((w + 7) / 8) * h)};
    std::mt19937 rng(seed);
    // Fills whole bytes first; the loop below then overwrites only the w pixels of each row, which
    // is what leaves junk in the padding.
    for (auto& b : p.bits) b = uint8_t(rng());
    std::bernoulli_distribution dark(black);
    // The comparison turns "dark" into the stored bit: with zeroIsBlack a dark pixel is true !=
    // true = 0, without it true != false = 1.
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) p.SetBit(x, y, dark(rng) != zeroIsBlack);
    return p;
}

Page Expected(const Page& in, int r, int dots, bool zeroIsBlack) {
    // Starts from zero bytes and sets only real pixels, so the padding of the expected page is 0.
    // Since whole vectors are compared, the library must clear the junk padding of its input too.
    Page out{in.w, in.h, std::vector<uint8_t>(in.bits.size(), 0)};
    // Signed copies, because x - r and y - r go below 0 at the edges before they are clipped.
    const int W = int(in.w), H = int(in.h);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            // Counts in the original page, never in out, so pixels already removed still count for
            // their neighbours. At a corner with r = 1 the clipped window has 4 pixels instead of
            // 9.
            int n = 0;
            for (int yy = std::max(0, y - r); yy <= std::min(H - 1, y + r); ++yy)
                for (int xx = std::max(0, x - r); xx <= std::min(W - 1, x + r); ++xx)
                    n += in.Bit(uint32_t(xx), uint32_t(yy)) == (zeroIsBlack ? 0 : 1);
            // The count includes the pixel itself. With r = 0 a black pixel therefore has n = 1:
            // dots = 0 keeps it and dots = 1 removes it.
            const bool black = in.Bit(uint32_t(x), uint32_t(y)) == (zeroIsBlack ? 0 : 1) && n > dots;
            out.SetBit(uint32_t(x), uint32_t(y), black != zeroIsBlack);
        }
    return out;
}

TEST(Despeckle, MatchesTheBruteForceWindowForEveryRadiusWidthAndConvention) {
    uint32_t seed = 1;
    // The widths lie below, on and past a byte boundary. Heights 1 and 5 are smaller than the
    // 15-line window of r = 7, so it is clipped at top and bottom together.
    for (uint32_t w : {1u, 7u, 8u, 13u, 67u})
        for (uint32_t h : {1u, 5u, 23u})
            for (int r : {0, 1, 2, 3, 7})
                for (int dots : {0, 1, 2, 5, 20})
                    for (bool zeroIsBlack : {true, false})
                        for (bool inPlace : {true, false}) {
                            // The density runs through 0.15, 0.25, 0.35 and 0.45 as the seed goes
                            // up, and no two rounds share a seed.
                            const Page in = Noise(w, h, 0.15 + 0.1 * (seed % 4), zeroIsBlack, seed);
                            ++seed;
                            const Page want = Expected(in, r, dots, zeroIsBlack);
                            // Works on a copy, because the in-place rounds overwrite their input
                            // and in is needed for the comparison.
                            Page work = in;
                            // Passing the source itself asks for work in place; a null pointer
                            // makes the library provide the block.
                            uint8_t* out = inPlace ? work.bits.data() : nullptr;
                            ASSERT_EQ(imva::DespeckleImage(work.bits.data(), &out, w, h, uint8_t(r), uint8_t(dots), 'b',
                                                           zeroIsBlack),
                                      0);
                            const std::vector<uint8_t> got(out, out + want.bits.size());
                            EXPECT_EQ(got, want.bits) << w << "x" << h << " r=" << r << " dots=" << dots
                                                      << " zeroIsBlack=" << zeroIsBlack << " inPlace=" << inPlace;
                            // Only a block the library provided may be freed here; in place, out
                            // points into the vector of work.
                            if (!inPlace) {
                                EXPECT_EQ(work.bits, in.bits) << "the source is only read";
                                imva::FreeMemoryBlock(out);
                            }
                        }
}

TEST(Despeckle, RemovesSpecksButNotStrokes) {
    /* A one-pixel line of 6 and an isolated pair, with r = 1 and dots = 2:
     * the pair and the line's two ends go, the inner line stays. */
    Page p{20, 5, std::vector<uint8_t>(15, 0xFF)};
    // The line covers x = 2 to 7. At x = 2 the window holds 2 black pixels, which is not more than
    // dots, while at x = 3 it holds 3.
    for (uint32_t x = 2; x < 8; ++x) p.SetBit(x, 2, 0);
    p.SetBit(14, 2, 0);
    p.SetBit(15, 2, 0);
    uint8_t* out = p.bits.data();
    ASSERT_EQ(imva::DespeckleImage(p.bits.data(), &out, 20, 5, 1, 2, 'b', 1), 0);
    for (uint32_t x = 0; x < 20; ++x) EXPECT_EQ(p.Bit(x, 2), (x >= 3 && x <= 6) ? 0 : 1) << x;
    /* The whole result is white apart from the inner line; bits past the
     * width are 0. */
    EXPECT_EQ(p.bits[2] & 0x0F, 0);
}

TEST(Despeckle, RefusesAnotherKindAndReusesALargeEnoughBuffer) {
    Page p = Noise(16, 4, 0.3, true, 9);
    const Page before = p;
    uint8_t* out = nullptr;
    // The kind 'g' must be turned down before anything is allocated or changed: out stays null and
    // the page keeps its bytes.
    EXPECT_EQ(imva::DespeckleImage(p.bits.data(), &out, 16, 4, 1, 1, 'g', 1), -4);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(p.bits, before.bits);
    /* A block that already holds the page is kept. */
    uint8_t* block = static_cast<uint8_t*>(imva::AllocateMemory(nullptr, 64, 0));
    // The page needs 2 * 4 = 8 bytes and the block has 64. The same pointer must come back, so one
    // free at the end is enough.
    out = block;
    ASSERT_EQ(imva::DespeckleImage(p.bits.data(), &out, 16, 4, 1, 1, 'b', 1), 0);
    EXPECT_EQ(out, block);
    imva::FreeMemoryBlock(out);
}

// Describes a 1-bit page whose lines are packed to whole bytes, with 0 as black. All other fields
// are zero, so output geometry found later was set by the call.
NIDATA BitsRecord(uint32_t w, uint32_t h, uint8_t r, uint8_t dots) {
    NIDATA ni{};
    ni.InImage.ScanMode = 1;
    ni.InImage.BitsPerPixel = 1;
    ni.InImage.Pixel = w;
    ni.InImage.Line = h;
    ni.InImage.BytesPerLine = (w + 7) / 8;
    ni.OutImage.Noise.isZeroBlack = 1;
    ni.OutImage.Noise.ratio = r;
    ni.OutImage.Noise.dotsNumber = dots;
    return ni;
}

TEST(DespeckleExport, CleansAPageAndSetsTheOutputGeometry) {
    const Page in = Noise(1001, 50, 0.05, true, 3);
    NIDATA ni = BitsRecord(1001, 50, 1, 1);
    uint8_t* out = nullptr;
    // Starts at a value other than 0, so the check below shows that success writes the status as
    // well.
    long status = 7;
    ASSERT_EQ(DoDespeckle(in.bits.data(), &out, &ni, nullptr, &status), 0);
    EXPECT_EQ(status, 0);
    // (1001 + 7) / 8 = 126 bytes. Adding 0u passes the macro an unsigned copy instead of the
    // field.
    EXPECT_EQ(ni.OutImage.BW.BytesPerLine + 0u, 126u);
    EXPECT_EQ(ni.OutImage.ImageWidth + 0u, 1001u);
    EXPECT_EQ(ni.OutImage.ImageHeight + 0u, 50u);
    const Page want = Expected(in, 1, 1, true);
    EXPECT_EQ(std::vector<uint8_t>(out, out + want.bits.size()), want.bits);
    imva::FreeMemoryBlock(out);
}

TEST(DespeckleExport, RefusesWhatItCannotClean) {
    const Page in = Noise(16, 4, 0.3, true, 4);
    uint8_t* out = nullptr;
    long status = 0;
    NIDATA gray = BitsRecord(16, 4, 1, 1);
    gray.InImage.ScanMode = 2;
    // A marker that must survive, since a refused record may not get output geometry.
    gray.OutImage.ImageWidth = 77;
    EXPECT_EQ(DoDespeckle(in.bits.data(), &out, &gray, nullptr, &status), -4003);
    EXPECT_EQ(status, -1008);
    EXPECT_EQ(gray.OutImage.ImageWidth + 0u, 77u);
    NIDATA ni = BitsRecord(16, 4, 1, 1);
    // A missing source has its own pair of codes, while a missing record or output pointer returns
    // the same -4003 as the wrong scan mode.
    EXPECT_EQ(DoDespeckle(nullptr, &out, &ni, nullptr, &status), -4007);
    EXPECT_EQ(status, -1018);
    EXPECT_EQ(DoDespeckle(in.bits.data(), &out, nullptr, nullptr, &status), -4003);
    EXPECT_EQ(DoDespeckle(in.bits.data(), nullptr, &ni, nullptr, &status), -4003);
    EXPECT_EQ(out, nullptr);
}

TEST(DespeckleExport, MemoryShortageGivesBackEverythingAndStillSetsTheGeometry) {
    const Page in = Noise(1001, 50, 0.05, true, 5);
    bool done = false;
    // Lets the first allocation fail, then the second, and so on, until a run needs fewer than n
    // and completes. Every point where memory can run out is thus visited once.
    for (uint64_t n = 1; n < 10 && !done; ++n) {
        NIDATA ni = BitsRecord(1001, 50, 2, 3);
        uint8_t* out = nullptr;
        long status = 0;
        imva::SetDebugWord(imva::kDebugMemory);
        // Read after the debug word is set and before the failure is armed, so that it compares
        // with the reading after the call under the same setting.
        const uint32_t before = imva::MemoryUsage_Current();
        imva::SetAllocationFailure(n);
        const long r = DoDespeckle(in.bits.data(), &out, &ni, nullptr, &status);
        // If the count reached n, the failure took place. The setting then goes back to 0 before
        // the results are checked.
        const bool failed = imva::AllocationsCounted() >= n;
        imva::SetAllocationFailure(0);
        if (failed) {
            EXPECT_EQ(r, -4001) << n;
            EXPECT_EQ(status, -1012);
            EXPECT_EQ(out, nullptr);
            EXPECT_EQ(imva::MemoryUsage_Current(), before) << n;
            EXPECT_EQ(ni.OutImage.BW.BytesPerLine + 0u, 126u);
            EXPECT_EQ(ni.OutImage.ImageWidth + 0u, 1001u);
        } else {
            done = true;
            EXPECT_EQ(r, 0);
            imva::FreeMemoryBlock(out);
        }
        imva::SetDebugWord(0);
    }
    // Fails if no run completed by n = 9, that is if the call makes more than 8 allocations; the
    // limit then has to grow.
    EXPECT_TRUE(done);
}

TEST(DespeckleExport, APageTooLargeToCountIsRefusedNeverAnOverRead) {
    /* 5 GB of lines: more than the library's allocator counts. */
    const uint8_t tiny[16] = {};
    // 25000 bytes a line times 200000 lines is 5,000,000,000, above the 32-bit limit of
    // 4,294,967,295. The source has only 16 bytes, so the refusal has to come before any line is
    // read.
    NIDATA ni = BitsRecord(200000, 200000, 1, 1);
    uint8_t* out = nullptr;
    long status = 0;
    EXPECT_EQ(DoDespeckle(tiny, &out, &ni, nullptr, &status), -4003);
    EXPECT_EQ(status, -1007);
    EXPECT_EQ(out, nullptr);
}

}  // namespace
