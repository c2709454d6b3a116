/* Every patch-code type read back from the library's own sheets and from
 * the independent drawer's, in every format at 150 to 600 dpi. */
#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "core/ImvaMemory.h"
#include "PcrTestPages.h"

using namespace pcrtest;

namespace {

/* A sheet drawn by the library, 3.6 x 3.8 inches. */
struct Drawn {
    // PatchCode fills this slot in Create; the sheet belongs to this struct from then on and is
    // released in the destructor, also when a check ends the test early.
    uint8_t* image = nullptr;
    NIDATA ni;
    ~Drawn() { imva::FreeMemoryBlock(image); }
};

// Returns void because the ASSERT macros need that; the sheet and its frame come back through d.
void Create(Drawn* d, int type, int bits, int dpi) {
    const int w = int(3.6 * dpi), h = int(3.8 * dpi);
    // The line length goes in as 0 and is filled in after the call, since both Read and Turned
    // need it.
    d->ni = Frame(bits, w, h, 0, dpi, dpi);
    // Status starts at 1, so the zero check below also proves that the call wrote it.
    long createType = TypeNumber(type), status = 1;
    ASSERT_EQ(PatchCode(nullptr, &d->image, &d->ni, &createType, &status), 0);
    ASSERT_EQ(status, 0);
    // Rows are rounded up to whole bytes: 540 one-bit pixels at 150 dpi take (540 + 7) / 8 = 68
    // bytes.
    d->ni.InImage.BytesPerLine = (bits * w + 7) / 8;
}

/* The page turned 180 degrees, pixel by pixel in its own format. */
std::vector<uint8_t> Turned(const uint8_t* image, int bits, int w, int h, int bpl) {
    // The zero fill matters for 1-bit pages, where the loop only sets bits and never clears them.
    std::vector<uint8_t> out(size_t(bpl) * h, 0);
    const int bytes = bits / 8;
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c) {
            const uint8_t* from = image + size_t(r) * bpl;
            uint8_t* to = out.data() + size_t(h - 1 - r) * bpl;
            // With a width of 540, column 0 lands in column 539.
            const int tc = w - 1 - c;
            if (bits == 1) {
                // The leftmost pixel is the high bit of its byte. Column 539 is therefore bit 0x10
                // of byte 67.
                if (from[c / 8] & (0x80 >> (c % 8))) to[tc / 8] |= uint8_t(0x80 >> (tc % 8));
            } else {
                // Only the pixel's place is mirrored; its bytes keep their order, so the channels
                // are not swapped.
                for (int k = 0; k < bytes; ++k) to[tc * bytes + k] = from[c * bytes + k];
            }
        }
    return out;
}

// The tuple holds bits per pixel, then dpi, in the order the Combine call below supplies them.
class Formats : public ::testing::TestWithParam<std::tuple<int, int>> {};

TEST_P(Formats, CreatorSheetsReadBackUprightAndTurned) {
    const int bits = std::get<0>(GetParam()), dpi = std::get<1>(GetParam());
    for (int type = 1; type <= 10; ++type) {
        SCOPED_TRACE("Patch " + std::to_string(type));
        Drawn d;
        Create(&d, type, bits, dpi);
        const auto& in = d.ni.InImage;
        ReadResult r = Read(d.image, d.ni);
        EXPECT_EQ(r.msg, 0);
        EXPECT_EQ(r.status, TypeNumber(type));
        const auto turned = Turned(d.image, bits, int(in.Pixel), int(in.Line), int(in.BytesPerLine));
        r = Read(turned.data(), d.ni);
        EXPECT_EQ(r.msg, 0);
        EXPECT_EQ(r.status, TypeNumber(type));
    }
}

TEST_P(Formats, IndependentSheetsReadWithNoiseShiftGainAndTurn) {
    const int bits = std::get<0>(GetParam()), dpi = std::get<1>(GetParam());
    struct Variant {
        double shiftX, shiftY, gain;
        int noise;
        bool turned;
    };
    const Variant variants[] = {
        {0, 0, 0, 0, false},          {0.3, 0.25, 0, 20, false}, {-0.2, 0.4, 0.008, 30, true},
        {0.1, -0.15, -0.008, 25, true}, {0, 0.6, 0, 10, false},
    };
    /* Each type in two of the variants, all variants in turn. */
    for (int type = 1; type <= 10; ++type) {
        for (int k = 0; k < 2; ++k) {
            // 2 * type + k runs through 2 to 21, so every variant is used four times: Patch 1 gets
            // variants 2 and 3, Patch 2 gets 4 and 0.
            const Variant& v = variants[(2 * type + k) % 5];
            SheetSpec s;
            s.pattern = int(kPatterns[type - 1]);
            s.dpi = dpi;
            s.shiftX = v.shiftX, s.shiftY = v.shiftY, s.gain = v.gain, s.noise = v.noise, s.turned = v.turned;
            // The seed depends only on type and dpi, so a failing sheet can be drawn again
            // exactly.
            s.seed = uint32_t(type * 31 + dpi);
            const GrayPage page = DrawSheet(s);
            const FormattedPage f = Format(page, bits, bits == 8 ? 3 : 0);
            SCOPED_TRACE("Patch " + std::to_string(type) + " shift " + std::to_string(v.shiftY) + " noise " +
                         std::to_string(v.noise) + (v.turned ? " turned" : ""));
            const ReadResult r = Read(f, page.width, page.height, dpi, dpi);
            EXPECT_EQ(r.msg, 0);
            EXPECT_EQ(r.status, TypeNumber(type));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(PatchCode, Formats,
                         ::testing::Combine(::testing::Values(1, 8, 24, 32), ::testing::Values(150, 200, 300, 400, 600)),
                         [](const auto& info) {
                             // Test names may hold only letters, digits and underscores, giving
                             // names such as 8bit_300dpi.
                             return std::to_string(std::get<0>(info.param)) + "bit_" +
                                    std::to_string(std::get<1>(info.param)) + "dpi";
                         });

}  // namespace
