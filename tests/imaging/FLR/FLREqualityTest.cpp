// Form-line removal against its first version, byte for byte: end to end, a
// digest of every output page, recorded from that version, on ruled forms
// of every style and on random pages of lines, blocks and noise with odd
// widths and padded rows, on one thread and on eight threads at once (the
// toolkit keeps per-thread state; the digests are the x86-64 build's); and
// the routines that run per pixel of an object's box against their copies
// in tests/imaging/FLR/reference.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "FLR/FLRContacts.h"
#include "FLR/FLRMain.h"
#include "FLR/FLRPixelTests.h"
#include "core/ImvaMemory.h"
#include "RuledForm.h"
#include "Zek/Zek.h"
#include "reference/FLRReference.h"

using namespace imva;
using namespace textpages;

namespace {

struct Page {
    std::string name;
    int width = 0, height = 0, dpi = 0;
    int32_t stride = 0;
    std::vector<uint8_t> bits;
};

void SetBlack(Page& p, int x, int y) { p.bits[size_t(y) * p.stride + x / 8] &= uint8_t(~(0x80 >> (x % 8))); }

/* A ruled form cut to `width` pixels (odd ones leave a partial last byte)
 * in rows padded by `pad` bytes of noise the removal must not read. */
Page Form(RuleStyle style, int dpi, bool table, int trim, int pad, uint32_t seed) {
    RuledFormSpec s;
    s.style = style, s.dpi = dpi, s.table = table, s.seed = seed;
    const RuledForm f = MakeRuledForm(s);
    Page p;
    p.name = "form style " + std::to_string(int(style)) + " dpi " + std::to_string(dpi) + (table ? " table" : "") +
             " trim " + std::to_string(trim) + " pad " + std::to_string(pad);
    p.width = f.width - trim, p.height = f.height, p.dpi = dpi;
    p.stride = (p.width + 7) / 8 + pad;
    std::mt19937 rng(seed);
    p.bits.resize(size_t(p.stride) * p.height);
    for (auto& b : p.bits) b = uint8_t(rng());
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            uint8_t& b = p.bits[size_t(y) * p.stride + x / 8];
            const uint8_t bit = uint8_t(0x80 >> (x % 8));
            b = f.Black(x, y) ? uint8_t(b & ~bit) : uint8_t(b | bit);
        }
    return p;
}

/* White paper with straight and slanted bars of several thicknesses,
 * crossing grids, filled blocks and speckle; a sparse page has a few bars
 * only, so that each row holds few objects. */
Page Random(int width, int height, int pad, uint32_t seed, bool sparse = false) {
    Page p;
    p.name = "random " + std::to_string(width) + "x" + std::to_string(height) + " pad " + std::to_string(pad) +
             " seed " + std::to_string(seed);
    p.width = width, p.height = height, p.dpi = 300;
    p.stride = (width + 7) / 8 + pad;
    p.bits.assign(size_t(p.stride) * height, 0xFF);
    std::mt19937 rng(seed);
    auto in = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    for (int i = 0; i < (sparse ? 8 : 40); ++i) {
        const bool h = in(0, 1) == 1;
        const int len = in(width / 8, width - 1), thick = in(1, 14), slope = in(-40, 40);
        const int x0 = in(0, width - 1), y0 = in(0, height - 1);
        for (int t = 0; t < len; ++t)
            for (int k = 0; k < thick; ++k) {
                const int drift = t * slope / 1000;
                const int x = h ? x0 + t - len / 2 : x0 + k + drift, y = h ? y0 + k + drift : y0 + t - len / 2;
                if (x >= 0 && y >= 0 && x < width && y < height) SetBlack(p, x, y);
            }
    }
    for (int i = 0; i < (sparse ? 0 : 60); ++i) {
        const int x0 = in(0, width - 1), y0 = in(0, height - 1), bw = in(2, 90), bh = in(2, 90);
        for (int y = y0; y < std::min(height, y0 + bh); ++y)
            for (int x = x0; x < std::min(width, x0 + bw); ++x) SetBlack(p, x, y);
    }
    for (int i = 0; i < (sparse ? 0 : width * height / 200); ++i) {
        const int x = in(0, width - 1), y = in(0, height - 1); /* in this order on every compiler */
        SetBlack(p, x, y);
    }
    /* Set bits in the padding and the last byte's unused tail. */
    for (int y = 0; y < height; ++y)
        for (int x = width; x < p.stride * 8; ++x)
            if (in(0, 1)) SetBlack(p, x, y);
    return p;
}

std::vector<Page> Pages() {
    std::vector<Page> pages;
    const RuleStyle styles[] = {RuleStyle::Thin, RuleStyle::Thick, RuleStyle::Skewed, RuleStyle::Broken,
                                RuleStyle::Double};
    for (RuleStyle s : styles) pages.push_back(Form(s, 300, true, 0, 0, 7));
    pages.push_back(Form(RuleStyle::Thin, 300, false, 3, 5, 8));
    pages.push_back(Form(RuleStyle::Skewed, 200, true, 1, 2, 9));
    pages.push_back(Form(RuleStyle::Double, 400, true, 7, 1, 10));
    pages.push_back(Random(1201, 977, 3, 1));
    pages.push_back(Random(1999, 1413, 0, 2));
    pages.push_back(Random(613, 2001, 6, 3));
    pages.push_back(Random(9, 7, 1, 4));
    pages.push_back(Random(1501, 1203, 2, 5, true));
    return pages;
}

uint64_t Digest(const std::vector<uint8_t>& bytes, long status) {
    uint64_t h = 1469598103934665603ull ^ uint64_t(status);
    for (uint8_t b : bytes) h = (h ^ b) * 1099511628211ull;
    return h;
}

uint64_t Clean(const Page& p) {
    uint8_t* out = nullptr;
    uint16_t stride = 0;
    const long status = FLRmain(p.bits.data(), p.width, p.height, p.stride, uint16_t(p.dpi), &out, &stride, 3, -1);
    std::vector<uint8_t> page;
    if (out) page.assign(out, out + size_t(p.stride) * p.height);
    FreeMemoryBlock(out);
    return Digest(page, status) ^ stride;
}

/* Recorded from the first version, in the order of Pages(). */
const uint64_t kFirstVersion[] = {
    0x9994b4807892ded0ull,
    0xd8e5a75ac1ed7f7aull,
    0x24bf2f8715936aadull,
    0xad9da62d6a8ee00aull,
    0x2f1bbd499d046648ull,
    0xbc1d8ff147d4d12full,
    0x522267cf5cf8db6aull,
    0xeac2205472abc058ull,
    0x84a16ec8071207e7ull,
    0x0987a084223f48a7ull,
    0x233df3a29e68efb6ull,
    0x16545b19481d7ae4ull,
    0xa89743d0572124efull,
};

}  // namespace

TEST(FLREquality, PagesMatchTheFirstVersionOnOneThreadAndEight) {
#if !defined(__x86_64__)
    GTEST_SKIP() << "the digests are x86-64's: other targets fuse multiply-adds in the skew and transform arithmetic";
#endif
    const std::vector<Page> pages = Pages();
    std::vector<uint64_t> alone;
    for (const Page& p : pages) alone.push_back(Clean(p));
    ASSERT_EQ(std::size(kFirstVersion), pages.size());
    for (size_t i = 0; i < pages.size(); ++i) EXPECT_EQ(alone[i], kFirstVersion[i]) << pages[i].name;

    std::vector<uint64_t> together(pages.size());
    std::vector<std::thread> threads;
    for (size_t t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            for (size_t i = t; i < pages.size(); i += 8) together[i] = Clean(pages[i]);
        });
    for (auto& t : threads) t.join();
    for (size_t i = 0; i < pages.size(); ++i) EXPECT_EQ(together[i], kFirstVersion[i]) << pages[i].name << ", 8 threads";
}

namespace {

constexpr uint64_t kGroup = 0xf1e;

/* Labels of a work image in runs of one value, line labels among them. */
std::vector<uint8_t> Labels(int w, int h, std::mt19937& rng) {
    static const uint8_t kValues[] = {0, 1, 2, 4, 8, 15, 32, 64, 128};
    std::vector<uint8_t> v(size_t(w) * h);
    for (size_t i = 0; i < v.size();) {
        const size_t run = 1 + rng() % (rng() % 4 == 0 ? 60 : 5);
        const uint8_t value = kValues[rng() % std::size(kValues)];
        for (size_t k = 0; k < run && i < v.size(); ++k) v[i++] = value;
    }
    return v;
}

zek_s_Image Work(std::vector<uint8_t>& px, int w, int h) {
    zek_s_Image i{};
    i.cpData = px.data(), i.iWidth = w, i.iHeight = h, i.iBytesPerLine = w, i.bBitsPerPixel = 8;
    i.wXResolution = i.wYResolution = 300;
    return i;
}

}  // namespace

/* Both projections, their offsets and the line contacts beside them, for
 * object labels and for a colour that is itself a line label. */
TEST(FLREquality, ContactProjectionsMatchTheFirstVersion) {
    const int32_t angles[] = {0, 400, 2500, 20000, 44999, 45000, 87500, 90000, 92000, 135000, 179600};
    std::mt19937 rng(57);
    for (int round = 0; round < 30; ++round) {
        const int w = 1 + int(rng() % 120), h = 1 + int(rng() % 120);
        std::vector<uint8_t> px = Labels(w, h, rng);
        const zek_s_Image img = Work(px, w, h);
        const int32_t l = int32_t(rng() % w), t = int32_t(rng() % h);
        const zek_s_Rect box{l, l + int32_t(rng() % (w - l)), t, t + int32_t(rng() % (h - t))};
        for (uint8_t colour : {uint8_t(1), uint8_t(2), uint8_t(8), kFLRKeptLine})
            for (int32_t angle : angles)
                for (int which : {1, 2, 3}) {
                    zek_s_Buf got[6], want[6];
                    for (auto* set : {got, want})
                        for (int k = 0; k < 6; ++k) ZekInitBuffer(&set[k], nullptr, 0, 0, kGroup, kZekTracked);
                    const std::string what = "round " + std::to_string(round) + " colour " + std::to_string(colour) +
                                             " angle " + std::to_string(angle) + " which " + std::to_string(which);
                    ASSERT_EQ(FLRProjectWithLineContacts(&img, &box, angle, colour, &got[0], &got[1], &got[2],
                                                         &got[3], &got[4], &got[5], which),
                              imva_reference::FLRProjectWithLineContacts(&img, &box, angle, colour, &want[0],
                                                                         &want[1], &want[2], &want[3], &want[4],
                                                                         &want[5], which))
                        << what;
                    for (int k = 0; k < 6; ++k) {
                        ASSERT_EQ(got[k].iDataNumber, want[k].iDataNumber) << what << " buffer " << k;
                        if (want[k].iDataNumber > 0)
                            EXPECT_EQ(0, std::memcmp(got[k].cpBuf, want[k].cpBuf, size_t(want[k].iDataNumber) * 4))
                                << what << " buffer " << k;
                    }
                }
        ZekFreeGroup(kZekModuleFormLines, kGroup);
    }
}

/* Boxes inside, at the edges and outside the image (refused), with the
 * masks the removal uses. */
TEST(FLREquality, RelabellingMatchesTheFirstVersion) {
    std::mt19937 rng(58);
    FLRObject got, want;
    FLRInitObject(&got, kGroup, kZekTracked);
    FLRInitObject(&want, kGroup, kZekTracked);
    for (int round = 0; round < 200; ++round) {
        const int w = 1 + int(rng() % 90), h = 1 + int(rng() % 90);
        std::vector<uint8_t> a = Labels(w, h, rng), b = a;
        zek_s_Image ia = Work(a, w, h), ib = Work(b, w, h);
        const int32_t l = int32_t(rng() % (w + 2)) - 1, t = int32_t(rng() % (h + 2)) - 1;
        got.iLeft = want.iLeft = l, got.iTop = want.iTop = t;
        got.iRight = want.iRight = l + int32_t(rng() % (w + 1)), got.iBottom = want.iBottom = t + int32_t(rng() % (h + 1));
        const uint8_t mask = round % 3 == 0 ? 15 : round % 3 == 1 ? kFLRObject : kFLRPartial1;
        const std::string what = "round " + std::to_string(round);
        ASSERT_EQ(FLRRelabelObject(&ia, &got, mask, kFLRKeptInk),
                  imva_reference::FLRRelabelObject(&ib, &want, mask, kFLRKeptInk))
            << what;
        ASSERT_EQ(a, b) << what;
    }
}
