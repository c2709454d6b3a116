/* The magnification export: corrections against hand-set reference files,
 * every check that passes the page through, the feeder trim, the statuses
 * and the export's checks, and small or padded pages. */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "ImFixtures.h"
#include "core/ImvaMemory.h"
#include "im/ImMagnification.h"
#include "im/ImReference.h"
#include "ImvaraCorrection.h"

namespace {

using imtest::Record;
using imtest::ReferenceFolder;

struct Request {
    uint16_t algorithm, bandMode, resolution, side;
};

/* One block from (5, 5): a corrected page keeps the fill (feeder 255, the
 * caller's 7 on the flatbed) above row 5, a page passed through is the input. */
void OneBlock(const ReferenceFolder& f, bool flatbed, int r) {
    imtest::WriteReference(f, flatbed, r, 1, 1, 10, 10, {{5, 5, 0, 0, 0, 0}});
}

enum Outcome { kCorrected, kPassed };

Outcome Magnify(int width, int height, int resolution, int algorithm, int channels = 1) {
    const size_t size = size_t(width) * height * channels;
    std::vector<uint8_t> in(size, 100), out(size, 7);
    NIDATA n = Record(width, height, 8 * channels, channels == 1 ? 2 : 4);
    Request q{uint16_t(algorithm), 0, uint16_t(resolution), 0};
    long status = 1;
    EXPECT_EQ(ImageMagnification(in.data(), out.data(), &n, &q, nullptr, &status), 0);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(+n.OutImage.ImageWidth, uint32_t(width));
    if (out == in) return kPassed;
    EXPECT_EQ(out[0], channels == 3 ? 0 : algorithm == 1 ? 255 : 7);
    EXPECT_EQ(out[size - 1], 100);
    return kCorrected;
}

TEST(ImMagnification, PaperSizeAndResolutionChecks) {
    ReferenceFolder f;
    for (int r : {150, 200, 300, 400, 600}) {
        OneBlock(f, false, r);
        OneBlock(f, true, r);
    }
    struct Case {
        int width, height, resolution, algorithm;
        Outcome outcome;
    };
    const Case cases[] = {
        {1815, 2400, 150, 1, kCorrected}, /* 12.1 x 16 in */
        {1816, 2400, 150, 1, kPassed},
        {2420, 200, 200, 1, kPassed},     /* 12.1 in at 200 dpi */
        {2410, 200, 200, 1, kCorrected},  /* 12.05 in */
        {300, 5400, 300, 1, kCorrected},  /* 18 in */
        {300, 5401, 300, 1, kPassed},
        {2559, 30, 300, 2, kCorrected},   /* 8.53 in */
        {2560, 30, 300, 2, kPassed},
        {30, 3615, 300, 2, kCorrected},   /* 12.05 in */
        {30, 3616, 300, 2, kPassed},
        {100, 100, 250, 1, kCorrected},   /* feeder 250 dpi: the 300-dpi files */
        {100, 100, 250, 2, kPassed},      /* flatbed: exact resolutions only */
        {100, 100, 0, 1, kPassed},
        {100, 100, 40000, 1, kPassed},
        {100, 100, 300, 0, kPassed},
        {100, 100, 300, 3, kPassed},
        {100, 100, 600, 2, kCorrected},   /* flatbed at each exact resolution and beside it */
        {100, 100, 150, 2, kCorrected},
        {100, 100, 200, 2, kCorrected},
        {100, 100, 300, 2, kCorrected},
        {100, 100, 400, 2, kCorrected},
        {100, 100, 149, 2, kPassed},
        {100, 100, 201, 2, kPassed},
        {100, 100, 399, 2, kPassed},
        {100, 100, 401, 2, kPassed},
        {100, 100, 599, 2, kPassed},
        {60, 40, 150, 1, kCorrected},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Magnify(c.width, c.height, c.resolution, c.algorithm), c.outcome)
            << c.width << "x" << c.height << " at " << c.resolution << " algorithm " << c.algorithm;
    EXPECT_EQ(Magnify(60, 40, 300, 1, 3), kCorrected);
    EXPECT_EQ(Magnify(60, 40, 300, 2, 3), kCorrected);
}

TEST(ImMagnification, MissingOrEmptyReferencePassesThrough) {
    {
        ReferenceFolder f; /* no files at all */
        EXPECT_EQ(Magnify(100, 100, 300, 1), kPassed);
    }
    {
        ReferenceFolder f; /* counts of zero size */
        imtest::WriteReference(f, false, 300, 1, 1, 0, 0, {{5, 5, 0, 0, 0, 0}});
        EXPECT_EQ(Magnify(100, 100, 300, 1), kPassed);
    }
    {
        ReferenceFolder f; /* flatbed: a count times a size must be non-zero */
        imtest::WriteReference(f, true, 300, 0, 0, 10, 10, {{5, 5, 0, 0, 0, 0}});
        EXPECT_EQ(Magnify(100, 100, 300, 2), kPassed);
    }
    {
        ReferenceFolder f; /* middle block at (0, 0) */
        imtest::WriteReference(f, false, 300, 1, 3, 10, 10, {{5, 5, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}, {1, 1, 0, 0, 0, 0}});
        EXPECT_EQ(Magnify(100, 100, 300, 1), kPassed);
    }
    /* Counts that do not make a whole grid (x count, y count, blocks). */
    const int bad[][3] = {{0, 1, 1}, {1, 0, 1}, {2, 2, 3}, {-1, 1, 1}, {1, 1, 2000000}};
    for (const auto& b : bad) {
        ReferenceFolder f;
        std::vector<imtest::Block> blocks(size_t(std::min(b[2], 3)), imtest::Block{5, 5, 0, 0, 0, 0});
        imtest::WriteReference(f, false, 300, b[0], b[1], 10, 10, blocks);
        if (b[2] > 3) f.Write("BrenmoIMPD.ini", "[IMP300]\nXpositionCnt300=1\nYpositionCnt300=1\n"
                                                "StdBlockChartWidth300=10\nVariationDataCnt300=2000000\n");
        EXPECT_EQ(Magnify(100, 100, 300, 1), kPassed) << b[0] << " " << b[1] << " " << b[2];
    }
    {
        ReferenceFolder f; /* the two-band model needs four blocks */
        imtest::WriteReference(f, false, 300, 1, 3, 10, 10, {{5, 5, 0, 0, 0, 0}, {5, 5, 0, 0, 0, 0}, {5, 5, 0, 0, 0, 0}});
        std::vector<uint8_t> in(100 * 100, 100), out(in.size());
        NIDATA n = Record(100, 100, 8, 2);
        Request q{1, 1, 300, 0};
        long status = 1;
        ASSERT_EQ(ImageMagnification(in.data(), out.data(), &n, &q, nullptr, &status), 0);
        EXPECT_EQ(out, in);
    }
    {
        ReferenceFolder f; /* general file without the per-resolution file */
        OneBlock(f, false, 300);
        std::remove((f.path() + "BrenmoIMPD300.ini").c_str());
        EXPECT_EQ(Magnify(100, 100, 300, 1), kPassed);
    }
}

/* The files of a proofreading run in the data folder come before those
 * installed beside the library, for each scan kind and resolution. */
TEST(ImMagnification, ReadsTheDataFolderBeforeTheLibrarysFolder) {
    ReferenceFolder data, library;
    imva::ImSetReferenceFolders(data.path().c_str(), library.path().c_str());
    OneBlock(library, false, 300);
    OneBlock(library, true, 300);
    EXPECT_EQ(Magnify(100, 100, 300, 1), kCorrected);
    /* A run's files without counts: the page passes through. */
    data.Write("BrenmoIMPD.ini", "");
    data.Write("BrenmoIMPD300.ini", "");
    EXPECT_EQ(Magnify(100, 100, 300, 1), kPassed);
    EXPECT_EQ(Magnify(100, 100, 300, 2), kCorrected);
    EXPECT_EQ(Magnify(100, 100, 250, 1), kPassed);  /* the 300-dpi files */
}

TEST(ImMagnification, FeederTrimsTrailingBlackRows) {
    ReferenceFolder f;
    /* Three block rows that cover the whole page unchanged. */
    imtest::WriteReference(f, false, 300, 1, 3, 40, 5, {{0, 0, 0, 0, 40, 5}, {0, 5, 0, 0, 40, 5}, {0, 10, 0, 0, 40, 0}});
    struct Case {
        int blackRows, channels;
        uint32_t height;
    };
    const int H = 1000;
    const Case cases[] = {{100, 1, 900}, {599, 1, 401}, {600, 1, 1000}, {1000, 1, 1000}, {100, 3, 900}};
    for (const Case& c : cases) {
        std::vector<uint8_t> in(size_t(40) * H * c.channels, 100), out(in.size());
        for (size_t i = size_t(40) * (H - c.blackRows) * c.channels; i < in.size(); ++i)
            /* colour: only the second byte of a pixel is black */
            in[i] = c.channels == 1 || i % 3 == 1 ? 0 : 200;
        NIDATA n = Record(40, H, 8 * c.channels, c.channels == 1 ? 2 : 4);
        Request q{1, 0, 300, 0};
        long status = 1;
        ASSERT_EQ(ImageMagnification(in.data(), out.data(), &n, &q, nullptr, &status), 0);
        EXPECT_EQ(+n.OutImage.ImageHeight, c.height) << c.blackRows << " " << c.channels;
    }
    /* Every row black on a short page: one row left. */
    std::vector<uint8_t> in(size_t(40) * 300, 0), out(in.size());
    NIDATA n = Record(40, 300, 8, 2);
    Request q{1, 0, 300, 0};
    long status = 1;
    ASSERT_EQ(ImageMagnification(in.data(), out.data(), &n, &q, nullptr, &status), 0);
    EXPECT_EQ(+n.OutImage.ImageHeight, 1u);
}

TEST(ImMagnification, StatusesAndExportChecks) {
    ReferenceFolder f;
    OneBlock(f, false, 300);
    std::vector<uint8_t> page(64 * 64 * 3, 100), out(page.size(), 7);
    Request q{1, 0, 300, 0};
    struct Case {
        int bits, mode, bytesPerLine;
        long result, status;
    };
    const Case cases[] = {
        {8, 3, 64, -4002, -1015},   /* scan mode neither 2 nor 4 */
        {16, 2, 128, -4002, -1008}, /* bits per pixel */
        {8, 4, 64, -4002, -1008},   /* colour mode on a gray page */
        {24, 2, 192, -4002, -1008},
        {8, 2, 63, -4003, -1007},   /* rows shorter than the pixels: an illegal record */
        {24, 4, 191, -4003, -1007},
        {8, 2, 64, 0, 0},
    };
    for (const Case& c : cases) {
        NIDATA n = Record(64, 64, c.bits, c.mode, c.bytesPerLine);
        long status = 1;
        EXPECT_EQ(ImageMagnification(page.data(), out.data(), &n, &q, nullptr, &status), c.result) << c.mode;
        EXPECT_EQ(status, c.status) << c.bits << " " << c.mode << " " << c.bytesPerLine;
    }
    NIDATA n = Record(64, 64, 8, 2);
    long status = 1;
    EXPECT_EQ(ImageMagnification(page.data(), out.data(), &n, &q, nullptr, nullptr), -4003);
    EXPECT_EQ(ImageMagnification(page.data(), out.data(), nullptr, &q, nullptr, &status), -4003);
    EXPECT_EQ(status, -1013);
    EXPECT_EQ(ImageMagnification(page.data(), out.data(), &n, nullptr, nullptr, &status), -4003);
    EXPECT_EQ(ImageMagnification(nullptr, out.data(), &n, &q, nullptr, &status), -4007);
    EXPECT_EQ(status, -1018);
    EXPECT_EQ(ImageMagnification(page.data(), nullptr, &n, &q, nullptr, &status), -4007);

    /* The core: no output buffer, then no folder. Neither writes the size. */
    int32_t w = -1, h = -1;
    EXPECT_EQ(imva::IM_ImageMagnification(page.data(), 64, 64, 2, 300, 1, 0, 0, nullptr, &w, &h), -4001);
    EXPECT_EQ(w, -1);
    const std::string tooLong = "/" + std::string(300, 'x');
    imva::ImSetReferenceFolders(tooLong.c_str(), tooLong.c_str());
    EXPECT_EQ(imva::IM_ImageMagnification(page.data(), 64, 64, 2, 300, 1, 0, 0, out.data(), &w, &h), -4005);
    EXPECT_EQ(ImageMagnification(page.data(), out.data(), &n, &q, nullptr, &status), -4005);
    EXPECT_EQ(status, -1015);
    EXPECT_EQ(w, -1);
}

TEST(ImMagnification, ColourPlanesThatCannotBeAllocatedAreReported) {
    /* The three planes and the output buffer come from the library's
     * allocator: a failure of any is reported, -4001 on the feeder (whose
     * page already holds its white fill) and -4005 on the flatbed (page
     * untouched); the fifth allocation is the first plane revision's. */
    ReferenceFolder f;
    OneBlock(f, false, 300);
    OneBlock(f, true, 300);
    std::vector<uint8_t> page(64 * 64 * 3, 100);
    for (const int algorithm : {1, 2})
        for (uint64_t k = 1; k <= 5; ++k) {
            std::vector<uint8_t> out(page.size(), 7);
            int32_t w = 0, h = 0;
            imva::SetAllocationFailure(k);
            const int32_t r = imva::IM_ImageMagnification(page.data(), 64, 64, 4, 300, algorithm, 0, 0, out.data(),
                                                          &w, &h);
            imva::SetAllocationFailure(0);
            EXPECT_EQ(r, k <= 4 && algorithm == 2 ? -4005 : -4001) << algorithm << " " << k;
            EXPECT_EQ(out[0], algorithm == 1 ? 255 : 7) << algorithm << " " << k;
        }
}

TEST(ImMagnification, PaddedAndTinyPages) {
    ReferenceFolder f;
    OneBlock(f, false, 300);
    OneBlock(f, true, 300);
    /* Padded rows: the page is corrected row by row, the padding left alone. */
    const int W = 30, H = 20, stride = 37;
    std::vector<uint8_t> in(size_t(stride) * H, 100), out(in.size(), 9);
    for (int y = 0; y < H; ++y)
        for (int x = W; x < stride; ++x) in[size_t(y) * stride + x] = 1;
    NIDATA n = Record(W, H, 8, 2, stride);
    Request q{1, 0, 300, 0};
    long status = 1;
    ASSERT_EQ(ImageMagnification(in.data(), out.data(), &n, &q, nullptr, &status), 0);
    for (int y = 0; y < H; ++y) {
        EXPECT_EQ(out[size_t(y) * stride + W - 1], y < 5 ? 255 : 100) << y;
        EXPECT_EQ(out[size_t(y) * stride + W], 9) << y;
    }
    /* Pages smaller than the reference block. */
    for (int algorithm : {1, 2})
        for (auto [w, h] : {std::pair{1, 1}, {3, 2}, {5, 6}, {6, 5}}) {
            std::vector<uint8_t> tiny(size_t(w) * h * 3, 50), res(tiny.size(), 0);
            for (int channels : {1, 3}) {
                NIDATA t = Record(w, h, 8 * channels, channels == 1 ? 2 : 4);
                Request r{uint16_t(algorithm), 0, 300, 0};
                EXPECT_EQ(ImageMagnification(tiny.data(), res.data(), &t, &r, nullptr, &status), 0);
            }
        }
}

}  // namespace
