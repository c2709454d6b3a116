// Form-line removal end to end against the output its first version gave,
// byte for byte: a digest of every output page, recorded from that version,
// on ruled forms of every style and on random pages of lines, blocks and
// noise with odd widths and padded rows, on one thread and on eight threads
// at once (the toolkit keeps per-thread state). The digests are the x86-64
// build's.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <thread>
#include <vector>

#include "FLRMain.h"
#include "ImvaMemory.h"
#include "RuledForm.h"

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
 * crossing grids, filled blocks and speckle. */
Page Random(int width, int height, int pad, uint32_t seed) {
    Page p;
    p.name = "random " + std::to_string(width) + "x" + std::to_string(height) + " pad " + std::to_string(pad) +
             " seed " + std::to_string(seed);
    p.width = width, p.height = height, p.dpi = 300;
    p.stride = (width + 7) / 8 + pad;
    p.bits.assign(size_t(p.stride) * height, 0xFF);
    std::mt19937 rng(seed);
    auto in = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    for (int i = 0; i < 40; ++i) {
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
    for (int i = 0; i < 60; ++i) {
        const int x0 = in(0, width - 1), y0 = in(0, height - 1), bw = in(2, 90), bh = in(2, 90);
        for (int y = y0; y < std::min(height, y0 + bh); ++y)
            for (int x = x0; x < std::min(width, x0 + bw); ++x) SetBlack(p, x, y);
    }
    for (int i = 0; i < width * height / 200; ++i) SetBlack(p, in(0, width - 1), in(0, height - 1));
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
