/* The glue class CImvara over the JPEG-only build: start and end, and the
 * JPEG forwarders end to end. */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "CImvara.h"
#include "core/ImvaDebug.h"
#include "ImvaraJpegOnly.h"
#include "TempDir.h"
#include "dbg.h"

using Bytes = std::vector<uint8_t>;
using ovrshared::CImvara;

namespace {

// A smooth ramp that loses little in JPEG coding. At 40 by 24 the highest value is 60 + 3 * 39 + 2
// * 23 = 223; a much larger page would pass 255 and wrap, and that hard edge could break the
// tolerance used for the decoded page.
Bytes Shading(uint32_t w, uint32_t h) {
    Bytes page(size_t(w) * h);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) page[size_t(y) * w + x] = uint8_t(60 + 3 * x + 2 * y);
    return page;
}

// Lines carry no padding, which matches the layout Shading produces.
NIDATA GrayPage(uint32_t w, uint32_t h) {
    NIDATA ni{};
    ni.InImage.ScanMode = 0x02;
    ni.InImage.BitsPerPixel = 8;
    ni.InImage.SamplePerPixel = 1;
    ni.InImage.Pixel = w;
    ni.InImage.Line = h;
    ni.InImage.BytesPerLine = w;
    ni.InImage.XRes = ni.InImage.YRes = 300;
    ni.InImage.ScanType = 1;
    ni.InImage.CurPages = 1;
    ni.OutImage.OutMode = 0x02;
    ni.OutImage.Gray.Compression = 2;
    ni.OutImage.Gray.JPEGQuality = 0x1C; /* level 12, the coder's default sampling */
    return ni;
}

/* A JPEG stream of the page, encoded through the glue. */
Bytes Encode(CImvara& imvara, const Bytes& page, uint32_t w, uint32_t h) {
    NIDATA ni = GrayPage(w, h);
    uint8_t* stream = nullptr;
    unsigned long size = 0;
    long status = 1;
    // gtest's ASSERT macros return without a value and so cannot be used in a function that
    // returns Bytes; EXPECT is used instead.
    EXPECT_EQ(imvara.Imvr_JpegEncoder(page.data(), &stream, &ni, &size, &status), 0);
    EXPECT_EQ(status, 0);
    // The stream belongs to the library, so it is copied before being given back.
    Bytes jpeg(stream, stream + size);
    EXPECT_EQ(imvara.Imvr_JFreeMemory(stream), 0);
    return jpeg;
}

}  // namespace

TEST(JpegOnlyGlue, StartsAndEndsTheBuildWithTheDriversDebugSettings) {
    struct Case {
        uint32_t level;
        uint32_t word;
    };
    vexo_test::TempDir dir;
    // Level 4 reaches the library as word 0 and level 5 unchanged, while the save path is handed
    // over in both cases. Each level has its own folder, so a setting left from the case before
    // cannot pass.
    for (const Case& c : {Case{4, 0}, Case{5, 5}, Case{0, 0}}) {
        // Both globals must be set before Initialize, which hands them on to the library.
        ovrshared::gdwDebugLevel = c.level;
        snprintf(ovrshared::szSavePath, sizeof ovrshared::szSavePath, "%s", dir.file(std::to_string(c.level)).c_str());
        {
            CImvara imvara;
            ASSERT_TRUE(imvara.Initialize());
            EXPECT_EQ(ovrshared::GetInitializeStatus(), 1);
            EXPECT_EQ(imva::ImvaDebugWord(), c.word);
            EXPECT_EQ(std::string(imva::ImvaDebugFolder()), std::string(ovrshared::szSavePath) + "/");
            SetDebugMode(0, "");
        }
        /* The destructor terminates. */
        EXPECT_EQ(ovrshared::GetInitializeStatus(), 0);
    }
    CImvara imvara;
    ASSERT_TRUE(imvara.Initialize());
    EXPECT_EQ(imvara.Terminate(), 0);
    // The object is still alive here, so the count of 0 comes from Terminate and not from the
    // destructor.
    EXPECT_EQ(ovrshared::GetInitializeStatus(), 0);
}

TEST(JpegOnlyGlue, EncodedPageDecodesBack) {
    CImvara imvara;
    ASSERT_TRUE(imvara.Initialize());
    const uint32_t w = 40, h = 24;
    const Bytes page = Shading(w, h);
    const Bytes jpeg = Encode(imvara, page, w, h);
    ASSERT_GT(jpeg.size(), 4u);
    EXPECT_EQ(jpeg[0], 0xFF);
    EXPECT_EQ(jpeg[1], 0xD8);
    // The header starts out empty, so the size and depth checked below can only come from the
    // stream.
    NIDATA ni{};
    uint8_t* raw = nullptr;
    unsigned long size = jpeg.size();
    long status = 1;
    ASSERT_EQ(imvara.Imvr_JpegDecoder(jpeg.data(), &raw, &ni, &size, &status), 0);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(+ni.InImage.Pixel, w);
    EXPECT_EQ(+ni.InImage.Line, h);
    EXPECT_EQ(+ni.InImage.BitsPerPixel, 8);
    ASSERT_TRUE(raw);
    // JPEG is lossy, so each pixel may differ from the original by up to 6.
    for (size_t i = 0; i < page.size(); ++i) ASSERT_NEAR(raw[i], page[i], 6) << i;
    imvara.Imvr_JFreeMemory(raw);
}

TEST(JpegOnlyGlue, FixedSizeCropPutsTheJpegPageOnTheCentredCanvas) {
    CImvara imvara;
    ASSERT_TRUE(imvara.Initialize());
    const uint32_t w = 40, h = 24, canvasW = 64, canvasH = 40;
    const Bytes jpeg = Encode(imvara, Shading(w, h), w, h);
    /* The decoded page, the reference for the placed pixels. */
    NIDATA dec{};
    uint8_t* raw = nullptr;
    unsigned long rawSize = jpeg.size();
    long status = 1;
    // Decoding the same stream separately gives the exact pixels the crop must place, so the
    // comparison at the end needs no tolerance.
    ASSERT_EQ(imvara.Imvr_JpegDecoder(jpeg.data(), &raw, &dec, &rawSize, &status), 0);
    const Bytes decoded(raw, raw + size_t(w) * h);
    imvara.Imvr_JFreeMemory(raw);

    NIDATA ni = GrayPage(w, h);
    // Gray 0x02 with bit 0x80 added, for input that is a JPEG stream; Compression 0 below makes
    // the output raw pixels.
    ni.InImage.ScanMode = 0x82;
    ni.OutImage.Gray.Compression = 0;
    ni.OutImage.AutoCrop = 0x04;
    ni.OutImage.ImageWidth = canvasW;
    ni.OutImage.ImageHeight = canvasH;
    ni.OutImage.Gray.BackgroundColor = 7;
    Bytes canvas;
    const uint8_t* src = jpeg.data();
    // The canvas arrives in strips. The first call passes the whole stream, later ones null and
    // size 0, and status -1036 asks for another call. The limit of 50 keeps a status that never
    // changes from looping forever.
    for (int call = 0; call < 50; ++call) {
        uint8_t* out = nullptr;
        unsigned long outSize = 0;
        long height = 0;
        status = 1;
        const long msg = imvara.Imvr_JpegCrop(src, &out, &ni, &outSize, &status, src ? jpeg.size() : 0, &height);
        ASSERT_EQ(msg, 0) << "status " << status;
        src = nullptr;
        // A strip holds height lines of canvasW bytes; a call may also deliver none.
        if (out) canvas.insert(canvas.end(), out, out + size_t(canvasW) * size_t(height));
        imvara.Imvr_JFreeMemory(out);
        if (status != -1036) break;
    }
    EXPECT_EQ(status, 0);
    EXPECT_EQ(+ni.OutImage.ImageWidth, canvasW);
    EXPECT_EQ(+ni.OutImage.ImageHeight, canvasH);
    ASSERT_EQ(canvas.size(), size_t(canvasW) * canvasH);
    const uint32_t left = (canvasW - w) / 2;
    for (uint32_t y = 0; y < canvasH; ++y)
        for (uint32_t x = 0; x < canvasW; ++x) {
            const bool onPage = y < h && x >= left && x < left + w;
            const uint8_t expected = onPage ? decoded[size_t(y) * w + (x - left)] : 7;
            ASSERT_EQ(canvas[size_t(y) * canvasW + x], expected) << x << "," << y;
        }
}
