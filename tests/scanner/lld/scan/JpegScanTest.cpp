/* Scans of the scanner that sends its pages as JPEG: the driver assembles
 * each page's stream and decodes it with the image library's codec, so every
 * page must be the codec's own decode of the stream the driver assembled
 * (and close to the emulator's source page). The driver's library also
 * offers its JPEG-only image library to other callers. */
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "CImvara.h"
#include "ScanRun.h"

using namespace ovrlld_test;
using vexo_emu::PixelFormat;
using vexo_emu::Scanner;
using vexo_emu::Side;

namespace {

/* The codec's decode of a whole JFIF stream. */
Bytes8 Decode(const Bytes8& jfif, uint32_t* width, uint32_t* height) {
    ovrshared::CImvara imvara;
    EXPECT_TRUE(imvara.Initialize());
    NIDATA ni{};
    uint8_t* raw = nullptr;
    unsigned long size = jfif.size();
    long status = 1;
    if (imvara.Imvr_JpegDecoder(jfif.data(), &raw, &ni, &size, &status) < 0 || !raw) return {};
    *width = ni.InImage.Pixel;
    *height = ni.InImage.Line;
    Bytes8 out(raw, raw + size_t(ni.InImage.BytesPerLine) * ni.InImage.Line);
    imvara.Imvr_JFreeMemory(raw);
    return out;
}

double Psnr(const Bytes8& a, const Bytes8& b) {
    if (a.size() != b.size() || a.empty()) return 0;
    double sum = 0;
    for (size_t i = 0; i < a.size(); ++i) sum += (double(a[i]) - b[i]) * (double(a[i]) - b[i]);
    return sum == 0 ? 99 : 10 * std::log10(255.0 * 255.0 * double(a.size()) / sum);
}

Bytes8 FileBytes(const std::string& path) {
    const std::string text = vexo_test::ReadFile(path);
    return Bytes8(text.begin(), text.end());
}

}  // namespace

TEST(JpegScan, PagesAreTheCodecsDecodeOfTheAssembledStream) {
    const struct {
        const char* mode;
        const char* bits;
        const char* method;
        PixelFormat format;
        uint32_t bytesPerLine;
        unsigned pages;
    } cases[] = {
        {"2", "8", "1", PixelFormat::Gray8, 300, 2},
        {"4", "24", "1", PixelFormat::Rgb24, 900, 2},
        {"4", "24", "4", PixelFormat::Rgb24, 900, 2},  // one sheet, both sides
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + "/" + c.method);
        DebugFolder debug(3);
        Scanner scanner(*vexo_emu::FindProfile("CRm140J"));
        vexo_emu::SheetSpec sheet;
        scanner.LoadFeeder(std::vector<vexo_emu::SheetSpec>(std::strcmp(c.method, "4") ? 2 : 1, sheet));
        ScanRun r;
        RunScan(scanner, Join(Param({"mode", c.mode, "bits", c.bits, "method", c.method}), {"job", "scan", "@", "65536"}),
                r);
        ASSERT_EQ(r.run.status, 0) << r.run.Text();
        ASSERT_EQ(r.Pages().size(), c.pages) << r.run.Text();
        for (unsigned p = 1; p <= c.pages; ++p) {
            char name[48];
            std::snprintf(name, sizeof name, "JPEGDecode--JPEGFront%03u.jpeg", p);
            const Bytes8 jfif = FileBytes(debug.File(name));
            ASSERT_GT(jfif.size(), 100u) << name;
            EXPECT_EQ(jfif[0], 0xFF);
            EXPECT_EQ(jfif[1], 0xD8);
            uint32_t w = 0, h = 0;
            const Bytes8 decoded = Decode(jfif, &w, &h);
            EXPECT_EQ(w, c.bytesPerLine / (c.format == PixelFormat::Rgb24 ? 3 : 1));
            EXPECT_EQ(h, 600u);
            EXPECT_EQ(r.Page(p), decoded) << "page " << p;
            const bool duplex = !std::strcmp(c.method, "4");
            const Bytes8 source = SourcePage(c.format, c.bytesPerLine, 600, duplex ? 0 : p - 1,
                                             duplex && p == 2 ? Side::Rear : Side::Front);
            EXPECT_GT(Psnr(decoded, source), 20.0) << "page " << p;
        }
    }
}

/* A JPEG page wider than the job's lines (the scanner sent a page scanned
 * for another window): the decode refuses it rather than write its rows
 * past the buffer of the job's lines, and the page ends with an error. */
TEST(JpegScan, APageWiderThanTheJobsLinesIsNotDecoded) {
    for (const char* mode : {"2", "4"}) {
        SCOPED_TRACE(mode);
        Scanner scanner(*vexo_emu::FindProfile("CRm140J"));
        vexo_emu::SheetSpec sheet;
        sheet.widerJpegPixels = 300;
        scanner.LoadFeeder({sheet});
        ScanRun r;
        RunScan(scanner,
                Join(Param({"mode", mode, "bits", std::strcmp(mode, "4") ? "8" : "24", "method", "1"}),
                     {"job", "scan", "@", "65536"}),
                r);
        ASSERT_EQ(r.run.status, 0) << r.run.Text();
        ASSERT_EQ(r.Pages().size(), 1u) << r.run.Text();
        const std::vector<std::string> page = r.Pages()[0];
        EXPECT_EQ(std::vector<std::string>(page.begin() + 3, page.begin() + 6),
                  (std::vector<std::string>{"0", "250", "2023"}))
            << r.run.Text();
    }
}

TEST(JpegScan, TheDriversLibraryOffersItsJpegOnlyImageLibrary) {
    void* h = dlopen(LLD_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(h, nullptr) << dlerror();
    for (const char* name : {"InitializeLib", "InitializeLibEx", "InitializeLibEx2", "TerminateLib", "GetImvaraVersion",
                             "SetDebugMode", "IdentifyProductSetting", "SetImvaraINIPath", "JpegEncoder",
                             "JpegEncoderEXIF", "JpegDecoder", "JpegDecoderEXIF", "JpegCropEx", "JpegCrop",
                             "JpegCropContEx", "JpegCropCont", "FreeMemory"})
        EXPECT_NE(dlsym(h, name), nullptr) << name;
    if (auto version = reinterpret_cast<long (*)(long, uint8_t*)>(dlsym(h, "GetImvaraVersion"))) {
        uint8_t text[20];
        EXPECT_EQ(version(sizeof text, text), 9);
        EXPECT_STREQ(reinterpret_cast<const char*>(text), "1.2.152.0");
    }
    dlclose(h);
}
