/* The blur, sharpen, unsharp-mask and selective-blur filters, the page
 * entry points and the DoFilter export: constant pages, strength and radius
 * tables, in place against out of place, thread counts, statuses and
 * memory shortage. */
#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "filter/Filter.h"
#include "FormPages.h"
#include "core/ImvaDebug.h"
#include "core/ImvaMemory.h"
#include "Imvara.h"

namespace {

using pagegen::FormLayout;

// A page with its line length kept apart from its width: bpl counts the padding too, and data
// holds bpl x h bytes. The helpers fill it by position, so the order of the fields matters.
struct Page {
    int w, h, bits;
    uint32_t bpl;
    std::vector<uint8_t> data;
};

// The padding of each line takes the value v as well. With w = 53, bits = 24 and pad = 5 a line is
// 159 + 5 = 164 bytes.
Page Constant(int w, int h, int bits, uint8_t v, int pad = 0) {
    const uint32_t bpl = uint32_t(w * bits / 8 + pad);
    return {w, h, bits, bpl, std::vector<uint8_t>(size_t(bpl) * h, v)};
}

// The standard fixes the sequence of mt19937, so a seed gives the same page on each run and a
// failure can be repeated. The padding gets random bytes too.
Page Random(int w, int h, int bits, uint32_t seed, int pad = 0) {
    Page p = Constant(w, h, bits, 0, pad);
    std::mt19937 rng(seed);
    for (auto& v : p.data) v = uint8_t(rng());
    return p;
}

// What one call gave back: its return value, the status it wrote and a copy of its page. The data
// stay empty when no page came back, which the refusals rely on.
struct Out {
    long msg, status;
    std::vector<uint8_t> data;
};

using Entry = long (*)(const uint8_t*, uint8_t**, long, long, long, long, long, long, long, uint8_t, long*);

// Passes a null output pointer, so the entry point allocates the page, and gives the one dpi value
// for both directions. The status starts at -7, so a status left unwritten does not look like
// success.
Out Call(Entry f, const Page& p, long seq, long dpi, uint8_t strength) {
    uint8_t* dst = nullptr;
    Out o{0, -7, {}};
    o.msg = f(p.data.data(), &dst, p.bits, seq, p.w, p.h, p.bpl, dpi, dpi, strength, &o.status);
    if (dst) {
        // The output has the line length of its source, so bpl x h bytes are copied. The block
        // then goes back through the library's own release function, since the library allocated
        // it.
        o.data.assign(dst, dst + size_t(p.bpl) * p.h);
        imva::FreeMemoryBlock(dst);
    }
    return o;
}

/* The image bytes of each line of an output page. The bytes beyond the image
 * in a line of a page the entry point allocates are never written (the
 * allocator does not clear them), so comparisons leave them out. */
std::vector<uint8_t> ImageBytes(const std::vector<uint8_t>& data, const Page& p) {
    const size_t line = size_t(p.w) * p.bits / 8;
    std::vector<uint8_t> image;
    // The second condition stops at the last whole line present, so an empty output gives an empty
    // result instead of a read past its end.
    for (size_t y = 0; y < size_t(p.h) && (y + 1) * p.bpl <= data.size(); ++y)
        image.insert(image.end(), data.begin() + long(y * p.bpl), data.begin() + long(y * p.bpl + line));
    return image;
}

/* Whether every colour byte (bytes 0 to 2 of a 4-byte pixel) of the image holds v. */
bool All(const Out& o, const Page& p, uint8_t v) {
    // The output must hold a full page, as the loops index it without a check of its size. In
    // 4-byte pixels the bytes with x % 4 == 3 are skipped, because their value depends on the
    // mode.
    const int bpp = p.bits / 8;
    for (int y = 0; y < p.h; ++y)
        for (int x = 0; x < p.w * bpp; ++x)
            if ((bpp != 4 || x % 4 != 3) && o.data[size_t(y) * p.bpl + x] != v) return false;
    return true;
}

// White blurs to 253 and not 255 because the integer weights of the radius-3 kernel sum to 4068
// instead of 4096: ((255 x 4068 + 2) >> 2 + 512) >> 10 = 253. The same loss lifts a sharpened 100
// to 104, as the difference to the smoothed level is added, while white stays limited to 255. The
// unsharp mask leaves 100 alone, since that small difference does not reach its threshold of 3.
TEST(FilterEntries, ConstantPagesGiveTheWorkedLevels) {
    for (int bits : {8, 24, 32})
        for (long seq : {0L, 1L}) {
            if (bits == 8 && seq) continue;
            // A 4-byte pixel needs a sequence that names its fourth byte, so the luma run uses 2
            // there in place of 1.
            const long s = bits == 32 && seq ? 2 : seq;
            const Page white = Constant(64, 40, bits, 255), hundred = Constant(64, 40, bits, 100);
            const Out blur = Call(imva::fBlur, white, s, 200, 15);
            EXPECT_EQ(blur.msg, 0);
            EXPECT_TRUE(All(blur, white, 253)) << bits << " " << s;
            const Out sharp = Call(imva::fSharpen, hundred, s, 300, 15);
            if (bits == 32 && s == 2) {
                /* Luma mode with a fourth byte clears it. */
                EXPECT_EQ(sharp.data[3], 0);
                continue;
            }
            EXPECT_TRUE(All(sharp, hundred, 104)) << bits << " " << s;
            EXPECT_TRUE(All(Call(imva::fSharpen, white, s, 300, 15), white, 255));
            EXPECT_TRUE(All(Call(imva::fUnsharpMask, hundred, s, 300, 15), hundred, 100));
        }
}

TEST(FilterEntries, TheRadiusFollowsTheMeanResolution) {
    /* The radius whose filter member reproduces the entry point's page. */
    const Page p = Random(48, 40, 8, 21);
    // Finds the radius from outside: it blurs through the entry point, then tries the Gaussian
    // member with each radius from 1 to 7 until the bytes agree. Strength 15 stands for amount
    // 100, so the radius is all that can differ. A result of 0 means that no radius matched. The
    // page has to be random, since on a constant one several radii could give equal bytes.
    auto radiusOf = [&](long xdpi, long ydpi) {
        uint8_t* dst = nullptr;
        long status = 0;
        imva::fBlur(p.data.data(), &dst, 8, 0, p.w, p.h, p.bpl, xdpi, ydpi, 15, &status);
        std::vector<uint8_t> got(dst, dst + p.data.size()), mine(p.data.size());
        imva::FreeMemoryBlock(dst);
        for (int32_t r = 1; r <= 7; ++r) {
            imva::ImvaFBlur_8u_C1(p.data.data(), mine.data(), 0, 8, 1, p.w, p.h, int32_t(p.bpl), int32_t(p.bpl), 2, r, 100);
            if (mine == got) return r;
        }
        return 0;
    };
    // Each band is tested on both sides of its limit. The last two cases show that the mean is cut
    // to a whole number: (300 + 101) / 2 gives 200 and radius 3, (300 + 103) / 2 gives 201 and
    // radius 4.
    const struct {
        long x, y;
        int radius;
    } cases[] = {{0, 0, 3},     {200, 200, 3}, {201, 201, 4}, {400, 400, 4}, {401, 401, 5}, {600, 600, 5},
                 {601, 601, 6}, {800, 800, 6}, {801, 801, 7}, {1200, 1200, 7}, {300, 101, 3}, {300, 103, 4}};
    for (const auto& c : cases) EXPECT_EQ(radiusOf(c.x, c.y), c.radius) << c.x << "x" << c.y;
}

TEST(FilterEntries, BlurStrengthSetsTheBlendOfTheImpulse) {
    /* Radius 4 at 300 dpi: the centre weight is 336, so the smoothed impulse
     * centre is ((255 x 336 + 2) >> 2 + 512) >> 10 = 21; the blend of weight
     * w = (6 v + 10) x 4096 / 100 gives (21 w + 255 (4096 - w) + 2048) >> 12. */
    const struct {
        // For v = 8 the weight is 58 x 4096 / 100 = 2375 and the centre (21 x 2375 + 255 x 1721 +
        // 2048) >> 12 = 119. Strength 0 does not follow the formula, which would give 232: the
        // source comes through unchanged as 255.
        uint8_t v;
        int centre;
    } cases[] = {{0, 255}, {1, 218}, {8, 119}, {15, 21}};
    for (const auto& c : cases) {
        Page p = Constant(31, 31, 8, 0);
        // The impulse lies 15 pixels from each edge, more than the radius of 4, so the border has
        // no part in the result.
        p.data[15 * 31 + 15] = 255;
        EXPECT_EQ(Call(imva::fBlur, p, 0, 300, c.v).data[15 * 31 + 15], c.centre) << int(c.v);
    }
}

TEST(FilterEntries, UnsharpSensitivitySetsTheThreshold) {
    /* A step of height d: the pixel next to it differs from its smoothed value
     * by about d / 2, so a step passes the threshold 28 - 5 v / 3 or not. */
    auto changed = [](int step, uint8_t v) {
        Page p = Constant(40, 8, 8, 100);
        for (int y = 0; y < 8; ++y)
            for (int x = 20; x < 40; ++x) p.data[size_t(y) * 40 + x] = uint8_t(100 + step);
        const Out o = Call(imva::fUnsharpMask, p, 0, 200, v);
        // The page has no padding, so whole buffers can be compared.
        return o.data != p.data;
    };
    // The division is done in integers: 5 x 1 / 3 = 1 gives 27, and 5 x 15 / 3 = 25 gives 3. A
    // step of 20 differs by about 10, which is below 27 and above 3; a step of 4 differs by about
    // 2 and stays below 3.
    EXPECT_FALSE(changed(20, 1));  /* threshold 27 */
    EXPECT_TRUE(changed(80, 1));
    EXPECT_TRUE(changed(20, 15));  /* threshold 3 */
    EXPECT_FALSE(changed(4, 15));
    /* Sensitivity 0 copies the image bytes of each line and leaves the rest of a caller's line. */
    Page p = Random(10, 4, 8, 3, 6);
    // A non-null output pointer makes the entry point write into the caller's buffer. The lines
    // are 16 bytes with 10 of image, so byte 12 lies in the padding and must keep the marker 0xEE.
    std::vector<uint8_t> mine(p.data.size(), 0xEE);
    uint8_t* dst = mine.data();
    long status = -1;
    ASSERT_EQ(imva::fUnsharpMask(p.data.data(), &dst, 8, 0, 10, 4, p.bpl, 300, 300, 0, &status), 0);
    for (int y = 0; y < 4; ++y) {
        EXPECT_EQ(0, memcmp(&mine[size_t(y) * p.bpl], &p.data[size_t(y) * p.bpl], 10));
        EXPECT_EQ(mine[size_t(y) * p.bpl + 12], 0xEE);
    }
}

TEST(FilterEntries, InPlaceEqualsOutOfPlaceAndThreadCountsAgree) {
    for (int bits : {8, 24, 32})
        for (long seq : {0L, 1L, 2L, 5L}) {
            // Leaves out the combinations that do not apply: gray pages run with sequence 0 alone,
            // and 24-bit pixels have no fourth byte for sequences 2 and 5.
            if ((bits == 8 && seq) || (bits == 24 && seq > 1)) continue;
            for (Entry f : {imva::fBlur, imva::fSharpen, imva::fUnsharpMask}) {
                const Page p = Random(53, 37, bits, uint32_t(bits + seq), 5);
                omp_set_num_threads(1);
                const Out one = Call(f, p, seq, 300, 9);
                omp_set_num_threads(8);
                const Out eight = Call(f, p, seq, 300, 9);
                EXPECT_EQ(ImageBytes(one.data, p), ImageBytes(eight.data, p)) << bits << " " << seq;
                Page in = p;
                // One pointer serves as source and output, which asks for the filter in place. The
                // page then stays the test's own, so nothing is released afterwards.
                uint8_t* same = in.data.data();
                long status = -1;
                ASSERT_EQ(f(same, &same, bits, seq, p.w, p.h, p.bpl, 300, 300, 9, &status), 0);
                for (int y = 0; y < p.h; ++y)
                    EXPECT_EQ(0, memcmp(&in.data[size_t(y) * p.bpl], &eight.data[size_t(y) * p.bpl], size_t(p.w) * bits / 8))
                        << bits << " " << seq;
            }
        }
}

TEST(FilterEntries, TheFourthByteIsCopiedInAllChannelMode) {
    const Page p = Random(20, 10, 32, 4);
    const Out o = Call(imva::fBlur, p, 0, 300, 15);
    // The lines are 80 bytes without padding, so stepping by 4 through the whole buffer stays on
    // the same byte of each pixel.
    for (size_t i = 3; i < o.data.size(); i += 4) EXPECT_EQ(o.data[i], p.data[i]);
    // Sequence 5 puts the extra byte first in the pixel, so the cleared byte is at index 0 here
    // and not at 3.
    const Out luma5 = Call(imva::fBlur, p, 5, 300, 15);
    for (size_t i = 0; i < luma5.data.size(); i += 4) EXPECT_EQ(luma5.data[i], 0);
}

TEST(FilterEntries, StatusesFollowTheTable) {
    const Page p = Constant(16, 16, 24, 9);
    uint8_t* dst = nullptr;
    long status = 5;
    // Without a place for the status the call is still refused, and the return value alone carries
    // the error.
    EXPECT_EQ(imva::fBlur(p.data.data(), &dst, 24, 0, 16, 16, 48, 300, 300, 1, nullptr), -4003);
    // Each row spoils one argument of a valid 16 x 16 page of 24 bits, so the codes belong to that
    // argument: 47 is one byte short of the 16 x 3 = 48 a line needs, and 16 is one past the
    // highest strength.
    const struct {
        const uint8_t* src;
        uint8_t** dst;
        long bits, seq, w, h, bpl;
        uint8_t strength;
        long status, msg;
    } cases[] = {
        {nullptr, &dst, 24, 0, 16, 16, 48, 1, -1013, -4003},
        {p.data.data(), nullptr, 24, 0, 16, 16, 48, 1, -1013, -4003},
        {p.data.data(), &dst, 16, 0, 16, 16, 48, 1, -1006, -4002},
        {p.data.data(), &dst, 24, 0, 0, 16, 48, 1, -1007, -4003},
        {p.data.data(), &dst, 24, 0, 16, 16, 47, 1, -1007, -4003},
        {p.data.data(), &dst, 24, 0, 16, 16, 48, 16, -1007, -4003},
        {p.data.data(), &dst, 24, 6, 16, 16, 48, 1, -1006, -4002},
        {p.data.data(), &dst, 24, -1, 16, 16, 48, 1, -1006, -4002},
        /* Sequences 2, 4 and 5 name a fourth byte that a 24-bit pixel lacks. */
        {p.data.data(), &dst, 24, 2, 16, 16, 48, 1, -1006, -4002},
        {p.data.data(), &dst, 24, 5, 16, 16, 48, 1, -1006, -4002},
    };
    for (const auto& c : cases)
        for (Entry f : {imva::fBlur, imva::fSharpen, imva::fUnsharpMask}) {
            // The rows share this one pointer, so it is cleared before each call. It must still be
            // null afterwards: a refused call hands out no page.
            dst = nullptr;
            status = 5;
            EXPECT_EQ(f(c.src, c.dst, c.bits, c.seq, c.w, c.h, c.bpl, 300, 300, c.strength, &status), c.msg);
            EXPECT_EQ(status, c.status);
            EXPECT_EQ(dst, nullptr);
        }
    /* Strength 0 with the source as output changes nothing. */
    Page same = p;
    uint8_t* s = same.data.data();
    EXPECT_EQ(imva::fBlur(s, &s, 24, 0, 16, 16, 48, 300, 300, 0, &status), 0);
    EXPECT_EQ(same.data, p.data);
}

TEST(FilterEntries, EveryMemoryShortageReleasesWhatItTook) {
    for (Entry f : {imva::fBlur, imva::fSharpen, imva::fUnsharpMask})
        for (long seq : {0L, 1L}) {
            const Page p = Random(30, 20, 24, 8);
            bool done = false;
            // Fails the first allocation, then the second and so on, until a run finishes with
            // fewer than n allocations and succeeds. This reaches the release path behind each
            // allocation without the test knowing how many there are.
            for (uint64_t n = 1; n < 10 && !done; ++n) {
                imva::SetDebugWord(imva::kDebugMemory);
                const uint32_t before = imva::MemoryUsage_Current();
                uint8_t* dst = nullptr;
                long status = 0;
                imva::SetAllocationFailure(n);
                const long msg = f(p.data.data(), &dst, 24, seq, 30, 20, 90, 300, 300, 7, &status);
                // A count of at least n means that the call asked for the allocation set to fail,
                // so it must report the shortage. Otherwise the run was complete and has to
                // succeed.
                const bool failed = imva::AllocationsCounted() >= n;
                imva::SetAllocationFailure(0);
                if (failed) {
                    EXPECT_EQ(msg, -4001) << n;
                    EXPECT_EQ(status, -1012) << n;
                    EXPECT_EQ(dst, nullptr);
                } else {
                    EXPECT_EQ(msg, 0);
                    done = true;
                }
                // The page of a successful run must be released before the usage is compared, or
                // it would count as memory left behind.
                imva::FreeMemoryBlock(dst);
                EXPECT_EQ(imva::MemoryUsage_Current(), before) << n;
                imva::SetDebugWord(0);
            }
            // Shows that the loop ended with a successful run and not by reaching its limit on n.
            EXPECT_TRUE(done);
        }
}

TEST(FilterMembers, MaskThresholdsAtTheirEnds) {
    const Page p = Random(30, 20, 8, 9);
    std::vector<uint8_t> out(p.data.size()), sharp(p.data.size());
    // A difference of two bytes is at most 255, so threshold 256 lets no pixel through and the
    // page is copied. Threshold 0 lets each one through, which makes the unsharp mask equal to the
    // plain sharpen. The selective blur changes pixels below the threshold, so with 0 it copies.
    ASSERT_EQ(imva::ImvaFUnsharpMask_8u_C1(p.data.data(), out.data(), 0, 8, 1, 30, 20, 30, 30, 2, 3, 256, 80), 1);
    EXPECT_EQ(out, p.data);
    ASSERT_EQ(imva::ImvaFUnsharpMask_8u_C1(p.data.data(), out.data(), 0, 8, 1, 30, 20, 30, 30, 2, 3, 0, 80), 1);
    ASSERT_EQ(imva::ImvaFSharpen_8u_C1(p.data.data(), sharp.data(), 0, 8, 1, 30, 20, 30, 30, 2, 3, 80), 1);
    EXPECT_EQ(out, sharp);
    ASSERT_EQ(imva::ImvaFUnblurMask_8u_C1(p.data.data(), out.data(), 0, 8, 1, 30, 20, 30, 30, 2, 3, 0, 80), 1);
    EXPECT_EQ(out, p.data);
    EXPECT_EQ(imva::ImvaFBlur_8u_C1(p.data.data(), out.data(), 0, 8, 3, 30, 20, 30, 30, 2, 3, 80), -2);
    // Ten pixels of 3 bytes fill the 30-byte line exactly, so sequence 6 is the only thing wrong
    // here.
    EXPECT_EQ(imva::ImvaFBlur_8u_C3(p.data.data(), out.data(), 6, 8, 3, 10, 20, 30, 30, 2, 3, 80), -2);
    EXPECT_EQ(imva::ImvaFBlur_8u_C1(p.data.data(), out.data(), 0, 8, 1, 30, 20, 30, 30, 2, 8, 80), -2);
    EXPECT_EQ(imva::ImvaFBlur_8u_C1(p.data.data(), out.data(), 0, 8, 1, 30, 20, 30, 30, 2, 3, 101), -2);
    EXPECT_EQ(imva::ImvaFSharpen_8u_C1(p.data.data(), out.data(), 0, 8, 1, 30, 20, 30, 30, 2, 3, -1), -2);
}

/* In all-channel mode the colour masks test a pixel once: the summed
 * differences of its three colour bytes to their smoothed values against
 * the threshold times the bytes a pixel. The smoothed values are the gray
 * blur at full strength of each byte's plane. */
TEST(FilterMembers, ColourMasksTestThePixelsSummedDifferences) {
    const int w = 23, h = 17, radius = 3, amount = 80, weight = amount * 4096 / 100;
    for (int ch : {3, 4}) {
        const Page p = Random(w, h, 8 * ch, uint32_t(40 + ch));
        const uint32_t bpl = p.bpl;
        std::vector<std::vector<uint8_t>> smooth(3, std::vector<uint8_t>(size_t(w) * h));
        for (int c = 0; c < 3; ++c) {
            std::vector<uint8_t> plane(size_t(w) * h);
            // Takes one colour out of the interleaved pixels into a plane without padding, which
            // is why the blur below gets w as its line length.
            for (int i = 0; i < w * h; ++i) plane[size_t(i)] = p.data[size_t(i / w) * bpl + size_t(i % w) * ch + c];
            ASSERT_EQ(imva::ImvaFBlur_8u_C1(plane.data(), smooth[size_t(c)].data(), 0, 8, 1, w, h, w, w, 2, radius, 100), 1);
        }
        for (int thr : {10, 25, 40})
            for (bool unsharp : {true, false}) {
                std::vector<uint8_t> out(p.data.size(), 0);
                const int32_t r =
                    unsharp ? imva::ImvaFUnsharpMask_8u_C3(p.data.data(), out.data(), 0, 8, ch, w, h, bpl, bpl, 2, radius,
                                                           thr, amount)
                            : imva::ImvaFUnblurMask_8u_C3(p.data.data(), out.data(), 0, 8, ch, w, h, bpl, bpl, 2, radius,
                                                          thr, amount);
                ASSERT_EQ(r, 1);
                int changed = 0;
                for (int i = 0; i < w * h; ++i) {
                    const uint8_t* s = &p.data[size_t(i / w) * bpl + size_t(i % w) * ch];
                    const uint8_t* d = &out[size_t(i / w) * bpl + size_t(i % w) * ch];
                    int sum = 0;
                    for (int c = 0; c < 3; ++c) sum += std::abs(int(s[c]) - smooth[size_t(c)][size_t(i)]);
                    // The two masks split the pixels between them at the same limit. The limit
                    // grows with the pixel size though three bytes are summed: at threshold 25 a
                    // sum of 90 passes with 3 bytes (75) but not with 4 (100).
                    const bool change = unsharp ? sum >= thr * ch : sum < thr * ch;
                    changed += change;
                    for (int c = 0; c < 3; ++c) {
                        const int sv = s[c], bv = smooth[size_t(c)][size_t(i)];
                        // The weight is 80 x 4096 / 100 = 3276. For a source of 200 smoothed to
                        // 190, the unsharp mask gives 200 + ((10 x 3276 + 2048) >> 12) = 208 and
                        // the selective blur (190 x 3276 + 200 x 820 + 2048) >> 12 = 192.
                        const int v = unsharp ? sv + (((sv - bv) * weight + 2048) >> 12)
                                              : (bv * weight + sv * (4096 - weight) + 2048) >> 12;
                        // Sharpening can leave the byte range, for example 250 smoothed to 150
                        // gives 330, so the expected value is limited before it is compared.
                        ASSERT_EQ(d[c], change ? std::clamp(v, 0, 255) : sv)
                            << ch << " bytes, threshold " << thr << (unsharp ? " unsharp" : " selective") << " pixel " << i;
                    }
                    if (ch == 4) ASSERT_EQ(d[3], s[3]);
                }
                // The two checks make sure that pixels fell on both sides of the threshold;
                // without them a filter that changed nothing, or a limit never met, would go
                // unnoticed.
                EXPECT_GT(changed, 0) << ch << " " << thr;
                EXPECT_LT(changed, w * h) << ch << " " << thr;
            }
    }
}

/* The export on a record. */
struct Filtered {
    long msg, status;
    std::vector<uint8_t> data;
    NIDATA ni;
};

// Builds a record for the packed form and runs the export on it. A w or h of 0 stands for the full
// size of the page. The source pointer stays at the start of the page, so the export itself has to
// apply x and y.
Filtered RunDoFilter(const pagegen::PackedForm& p, uint8_t filter, uint8_t mask, uint16_t x = 0, uint16_t y = 0,
                     uint32_t w = 0, uint32_t h = 0) {
    NIDATA ni{};
    ni.InImage.ScanMode = p.scanMode, ni.InImage.BitsPerPixel = p.bitsPerPixel;
    ni.InImage.SamplePerPixel = uint8_t(p.bitsPerPixel / 8);
    ni.InImage.Pixel = w ? w : uint32_t(p.width), ni.InImage.Line = h ? h : uint32_t(p.height);
    ni.InImage.x = x, ni.InImage.y = y;
    ni.InImage.BytesPerLine = p.bytesPerLine, ni.InImage.XRes = ni.InImage.YRes = 300;
    ni.OutImage.Filter = filter, ni.OutImage.Mask.FilterMaskSize = mask;
    uint8_t* dst = nullptr;
    Filtered f{0, -9, {}, {}};
    f.msg = DoFilter(p.data.data(), &dst, &ni, nullptr, &f.status);
    if (dst) {
        // The output keeps the line length of the whole page even when the window is narrower, so
        // the copy takes window lines times the page's bytes per line.
        f.data.assign(dst, dst + size_t(ni.InImage.Line) * std::max<uint64_t>(p.bytesPerLine, 0));
        imva::FreeMemoryBlock(dst);
    }
    // The record is copied after the call, so the caller sees what the export wrote into it.
    f.ni = ni;
    return f;
}

TEST(DoFilterExport, RunsTheChosenFilterOnTheWindowAndLeavesTheRestOfTheRecord) {
    pagegen::FormSpec spec;
    spec.width = 300, spec.height = 200, spec.dpi = 100, spec.photo = true;
    const auto form = pagegen::MakeForm(spec);
    for (FormLayout layout : {FormLayout::Gray8, FormLayout::Rgb24, FormLayout::Rgbx32, FormLayout::Xrgb32}) {
        const auto p = pagegen::PackForm(form, layout);
        // The sequence that matches each scan mode, needed to make the same call directly to the
        // entry point for comparison.
        const long seq = p.scanMode == 4 ? 1 : p.scanMode == 8 ? 2 : p.scanMode == 16 ? 5 : 0;
        for (uint8_t filter : {1, 2, 3}) {
            // A mask size of 40 must give the same page as strength 15, the highest the entry
            // points accept: larger sizes are limited, not refused.
            const Filtered f = RunDoFilter(p, filter, 40);
            ASSERT_EQ(f.msg, 0);
            EXPECT_EQ(f.status, 0);
            Page page{p.width, p.height, p.bitsPerPixel, p.bytesPerLine, p.data};
            const Entry e = filter == 1 ? imva::fBlur : filter == 2 ? imva::fSharpen : imva::fUnsharpMask;
            EXPECT_EQ(ImageBytes(f.data, page), ImageBytes(Call(e, page, seq, 300, 15).data, page))
                << int(layout) << " " << int(filter);
            /* Only the output size changes in the record. */
            NIDATA before{};
            before.InImage = f.ni.InImage;
            before.OutImage.Filter = filter, before.OutImage.Mask.FilterMaskSize = 40;
            before.OutImage.ImageWidth = uint32_t(p.width), before.OutImage.ImageHeight = uint32_t(p.height);
            EXPECT_EQ(0, memcmp(&before, &f.ni, sizeof before));
        }
        // Filter 0 succeeds without handing out a page.
        const Filtered none = RunDoFilter(p, 0, 10);
        EXPECT_EQ(none.msg, 0);
        EXPECT_TRUE(none.data.empty());
    }
    /* A window 10 pixels in and 2 lines down starts at byte 2 x S + 30. */
    const auto p = pagegen::PackForm(form, FormLayout::Rgb24);
    const Filtered win = RunDoFilter(p, 1, 15, 10, 2, 200, 150);
    ASSERT_EQ(win.msg, 0);
    Page page{200, 150, 24, p.bytesPerLine, std::vector<uint8_t>(p.data.begin() + 2 * p.bytesPerLine + 30, p.data.end())};
    page.data.resize(size_t(150) * p.bytesPerLine);
    const Out direct = Call(imva::fBlur, page, 1, 300, 15);
    // Compares 200 x 3 = 600 bytes a line; what follows in the stride lies outside the window.
    for (int y = 0; y < 150; ++y)
        EXPECT_EQ(0, memcmp(&win.data[size_t(y) * p.bytesPerLine], &direct.data[size_t(y) * p.bytesPerLine], 600));
}

TEST(DoFilterExport, RefusesBadRecords) {
    std::vector<uint8_t> page(64 * 64 * 3, 200);
    NIDATA ni{};
    // The record is changed step by step through the test, so the order of the checks matters. It
    // starts as a 1-bit page, which the filters do not take.
    ni.InImage.ScanMode = 1, ni.InImage.BitsPerPixel = 1, ni.InImage.Pixel = 64, ni.InImage.Line = 64;
    ni.InImage.BytesPerLine = 8, ni.OutImage.Filter = 1;
    uint8_t* dst = nullptr;
    long status = 0;
    EXPECT_EQ(DoFilter(page.data(), &dst, &ni, nullptr, &status), -4003);
    EXPECT_EQ(status, -1006);
    EXPECT_EQ(DoFilter(page.data(), &dst, nullptr, nullptr, &status), -4003);
    EXPECT_EQ(status, -1013);
    // Now the record describes a valid page, 64 x 3 = 192 bytes a line, so the null source is the
    // only error. The export reports it with other codes than the entry points do.
    ni.InImage.ScanMode = 4, ni.InImage.BitsPerPixel = 24, ni.InImage.BytesPerLine = 192;
    EXPECT_EQ(DoFilter(nullptr, &dst, &ni, nullptr, &status), -4007);
    EXPECT_EQ(status, -1018);
    /* A 24-bit page called 4-byte by its scan mode is refused, not read past its end. */
    ni.InImage.ScanMode = 8;
    EXPECT_EQ(DoFilter(page.data(), &dst, &ni, nullptr, &status), -4002);
    EXPECT_EQ(status, -1006);
    EXPECT_EQ(dst, nullptr);
}

}  // namespace
