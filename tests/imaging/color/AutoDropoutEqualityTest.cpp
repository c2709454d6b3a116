/* The automatic colour dropout of ruled forms with a stamp and a signature
 * gives the same bytes as the earlier dropout (kept as digests of its
 * output): red and automatic colour, quality and fast, gray and black and
 * white, an odd width, on one and on eight threads. */
#include <gtest/gtest.h>
#include <malloc.h>
#include <omp.h>

#include <cstring>
#include <vector>

#include "color/AutoDropout.h"
#include "ColorPages.h"
#include "FormPages.h"
#include "core/ImvaMemory.h"

namespace {

using pagegen::RulingColour;

/* 64-bit FNV-1a over the bytes. */
uint64_t Digest(const uint8_t* p, size_t n) {
    uint64_t d = 1469598103934665603ull;
    for (size_t i = 0; i < n; ++i) d = (d ^ p[i]) * 1099511628211ull;
    return d;
}

struct Case {
    RulingColour ruling;
    int mode, speed;
    uint16_t outMode;
    uint64_t digest;
};

uint64_t Drop(const colortest::Page& p, const Case& c) {
    NIDATA ni = colortest::Record(p, c.outMode);
    ni.InImage.XRes = ni.InImage.YRes = 150;
    if (c.outMode == 1) ni.OutImage.BW.ColorFilter = uint8_t(c.mode), ni.OutImage.BW.DropThreshold = 10;
    else ni.OutImage.Gray.ColorFilter = uint8_t(c.mode), ni.OutImage.Gray.DropThreshold = 10;
    uint8_t* out = nullptr;
    uint32_t w = 0, h = 0;
    long status = 0;
    const long r = imva::AutoColorDropoutMain(p.data.data(), p.w, p.h, nullptr, 150, c.mode, c.speed, nullptr, &out,
                                              &w, &h, &ni, &status);
    EXPECT_EQ(r, 0);
    const size_t n = c.outMode == 1 ? size_t(p.w / 8) * p.h : size_t(p.w) * p.h;
    const uint64_t d = out ? Digest(out, n) : 0;
    imva::FreeMemoryBlock(out);
    return d;
}

const Case kCases[] = {
    {RulingColour::Red, 1, 0, 2, 0x7a204c25210f707full},  {RulingColour::Red, 1, 0, 1, 0x5cc726361da58a13ull},
    {RulingColour::Red, 5, 0, 2, 0x7a204c25210f707full},  {RulingColour::Red, 5, 0, 1, 0x5cc726361da58a13ull},
    {RulingColour::Red, 5, 2, 2, 0xe0ef1d1304c2be21ull},  {RulingColour::Blue, 5, 0, 2, 0x2fe1171762997a02ull},
    {RulingColour::Blue, 5, 0, 1, 0xd7db626e5a7cbbb3ull}, {RulingColour::Blue, 1, 0, 2, 0x6c2645b328c95446ull},
    {RulingColour::Blue, 5, 2, 1, 0xeb540b65b4b31c0cull},
};

TEST(AutoDropoutEquality, TheDroppedFormsAreTheEarlierDropoutsBytes) {
    for (const Case& c : kCases) {
        pagegen::FormSpec s;
        s.width = 1241, s.height = 1650, s.dpi = 150;
        s.ruling = c.ruling;
        s.seed = 21 + int(c.ruling);
        const colortest::Page p =
            colortest::FromForm(pagegen::PackForm(pagegen::MakeForm(s), pagegen::FormLayout::Rgb24));
        for (int threads : {1, 8}) {
            omp_set_num_threads(threads);
            const uint64_t d = Drop(p, c);
            EXPECT_EQ(d, c.digest) << "ruling " << int(c.ruling) << " mode " << c.mode << " speed " << c.speed
                                   << " out " << c.outMode << ", " << threads << " threads: 0x" << std::hex << d;
        }
    }
    omp_set_num_threads(omp_get_num_procs());
}

/* The quality mode's colour detection and two drop passes on A4-sized
 * forms at 300 dpi as the colour benchmark drops them: odd and even widths,
 * red, green and blue ruling, the red, green, blue and automatic colours, gray and black and
 * white, on one and on eight threads. */
struct PageCase {
    RulingColour ruling;
    int w, h;
    pagegen::FormLayout layout;
    struct Run {
        int mode;
        uint16_t outMode;
        uint64_t digest;
    } runs[4];
};

const PageCase kPages[] = {
    {RulingColour::Red, 2479, 3507, pagegen::FormLayout::Rgb24,
     {{5, 2, 0x174dcd220ea32a71ull}, {1, 2, 0x174dcd220ea32a71ull}, {5, 1, 0x2d665461bcaa472full}, {3, 2, 0x800c2777930ae716ull}}},
    {RulingColour::Green, 1240, 1754, pagegen::FormLayout::Rgb24,
     {{5, 2, 0x556deebf02c019a0ull}, {2, 2, 0x556deebf02c019a0ull}, {2, 1, 0x52703fb2e71f1e0cull}, {1, 2, 0xc9e552b25f988b6full}}},
    {RulingColour::Blue, 1653, 2339, pagegen::FormLayout::Rgb24,
     {{5, 2, 0x30f10a4131f12aa3ull}, {3, 2, 0x14844e2260ef7fcbull}, {5, 1, 0x6c2db7430b0a09d4ull}, {2, 1, 0xf6a9ba6f41aaaf1ull}}},
};

TEST(AutoDropoutEquality, QualityDropoutsOfFullPagesAreTheEarlierBytes) {
    /* Blocks from the allocator come filled, so that a buffer the steps read
     * before writing (a border left unzeroed) shows in the bytes. */
#ifdef M_PERTURB
    mallopt(M_PERTURB, 0x35);
#endif
    for (const PageCase& pc : kPages) {
        pagegen::FormSpec s;
        s.width = pc.w, s.height = pc.h, s.dpi = 300;
        s.ruling = pc.ruling;
        s.seed = 7 + int(pc.ruling);
        const colortest::Page p = colortest::FromForm(pagegen::PackForm(pagegen::MakeForm(s), pc.layout));
        for (const auto& run : pc.runs)
            for (int threads : {1, 8}) {
                omp_set_num_threads(threads);
                NIDATA ni = colortest::Record(p, run.outMode);
                ni.InImage.XRes = ni.InImage.YRes = 300;
                if (run.outMode == 1) ni.OutImage.BW.ColorFilter = uint8_t(run.mode), ni.OutImage.BW.DropThreshold = 10;
                else ni.OutImage.Gray.ColorFilter = uint8_t(run.mode), ni.OutImage.Gray.DropThreshold = 10;
                uint8_t* out = nullptr;
                uint32_t w = 0, h = 0;
                long status = 0;
                ASSERT_EQ(imva::AutoColorDropoutMain(p.data.data(), p.w, p.h, nullptr, 300, run.mode, 0, nullptr, &out,
                                                     &w, &h, &ni, &status),
                          0);
                const size_t n = run.outMode == 1 ? size_t(p.w / 8) * p.h : size_t(p.w) * p.h;
                const uint64_t d = Digest(out, n);
                imva::FreeMemoryBlock(out);
                EXPECT_EQ(d, run.digest) << p.w << "x" << p.h << " ruling " << int(pc.ruling) << " mode " << run.mode
                                         << " out " << run.outMode << ", " << threads << " threads: 0x" << std::hex
                                         << d;
            }
    }
#ifdef M_PERTURB
    mallopt(M_PERTURB, 0);
#endif
    omp_set_num_threads(omp_get_num_procs());
}

}  // namespace
