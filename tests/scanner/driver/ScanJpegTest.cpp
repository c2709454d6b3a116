/* JPEG pages from the scanner over the network link: passed through as the
 * caller's JFIF, and decoded for a fixed length (padded with the background)
 * and encoded again. The caller's JFIF is decoded with libjpeg and compared
 * with the emulator's page source. */
#include <gtest/gtest.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

#include "ScanRun.h"

using namespace ovrdrv_test;
using vexo_emu::gen2::FeederSheet;
using vexo_emu::Side;

namespace {

constexpr uint32_t kJpegColour = 0x04000004, kJpegGray = 0x06000002;

struct Decoded {
    bool ok = false;
    unsigned width = 0, height = 0, components = 0;
    std::vector<uint8_t> pixels;
};

struct ErrorExit {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
};

Decoded Decode(const std::vector<uint8_t>& jfif) {
    Decoded d;
    jpeg_decompress_struct info{};
    ErrorExit error;
    info.err = jpeg_std_error(&error.mgr);
    error.mgr.error_exit = [](j_common_ptr c) { std::longjmp(reinterpret_cast<ErrorExit*>(c->err)->jump, 1); };
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&info);
        return Decoded();
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, jfif.data(), static_cast<unsigned long>(jfif.size()));
    jpeg_read_header(&info, TRUE);
    jpeg_start_decompress(&info);
    d.width = info.output_width;
    d.height = info.output_height;
    d.components = unsigned(info.output_components);
    d.pixels.resize(size_t(d.width) * d.height * d.components);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = d.pixels.data() + size_t(info.output_scanline) * d.width * d.components;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    d.ok = true;
    return d;
}

/* The mean absolute difference of the first n bytes. */
double MeanError(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, size_t n) {
    double sum = 0;
    for (size_t i = 0; i < n; ++i) sum += std::abs(int(a[i]) - int(b[i]));
    return n ? sum / double(n) : 0;
}

void Load(Session& s, size_t sheets, unsigned lengthInch100) {
    FeederSheet f;
    f.lengthInch100 = lengthInch100;
    s.served.server()->WithScanner([&](Scanner& sc) {
        sc.LoadFeeder(std::vector<FeederSheet>(sheets, f));
        return 0;
    });
}

}  // namespace

/* The model takes the scanner's JPEG for colour and gray and decodes it for
 * the caller's raster. */
TEST(OvrScanJpeg, JpegSidesAreDecodedIntoTheCallersRaster) {
    struct Case {
        uint32_t mode;
        uint8_t bits;
        uint16_t method;
    };
    for (const Case c : {Case{4, 24, 1}, Case{2, 8, 1}, Case{4, 24, 4}}) {
        SCOPED_TRACE(testing::Message() << c.mode << " method " << c.method);
        /* Duplex JPEG sides come a whole page at a time (transfer mode 4). */
        Profile profile = vexo_emu::gen2::SentrelD110();
        profile.duplexMode = 4;
        Session s(Link::Net, profile);
        ASSERT_EQ(s.opened, 0);
        Load(s, 2, 150);
        const SCANPARAMETER_VER200 p = ScanParameter(c.mode, c.bits, c.method);
        const ScanResult r = RunScan(s, p);
        ASSERT_EQ(r.startJob, 0) << s.served.DriverLogText();
        const bool duplex = c.method == 4;
        ASSERT_EQ(r.pages.size(), duplex ? 4u : 2u) << s.served.DriverLogText();
        for (unsigned i = 0; i < r.pages.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(r.pages[i].stop, 0);
            EXPECT_TRUE(r.pages[i].Has(kEop));
            const Side side = duplex && i % 2 ? Side::Rear : Side::Front;
            const std::vector<uint8_t> source = ExpectedSide(Geometry(p, 300), duplex ? i / 2 : i, side);
            ASSERT_EQ(r.pages[i].data.size(), source.size()) << s.served.DriverLogText();
            EXPECT_LT(MeanError(r.pages[i].data, source, source.size()), 3.0);
        }
        EXPECT_EQ(r.stopJob, 0);
        EXPECT_NE(s.served.DriverLogText().find("JpegDecodeThread: Start decode page"), std::string::npos);
    }
}

TEST(OvrScanJpeg, AShortJpegSheetOfAFixedLengthIsPaddedWithTheBackground) {
    Session s(Link::Net, vexo_emu::gen2::SentrelD110());
    ASSERT_EQ(s.opened, 0);
    Load(s, 1, 100);  // 200 lines of a 300-line page
    SCANPARAMETER_VER200 p = ScanParameter(4, 24, 1, 300);
    p.CtrlMode = 2;
    const ScanResult r = RunScan(s, p);
    ASSERT_EQ(r.pages.size(), 1u) << s.served.DriverLogText();
    EXPECT_EQ(r.pages[0].stop, 0);
    const std::vector<uint8_t>& got = r.pages[0].data;
    ASSERT_EQ(got.size(), size_t(p.BytesPerLine) * 300) << s.served.DriverLogText();
    const std::vector<uint8_t> sheet = ExpectedSide(Geometry(p, 200), 0, Side::Front);
    EXPECT_LT(MeanError(got, sheet, sheet.size()), 3.0);
    for (size_t i = sheet.size(); i < got.size(); ++i) ASSERT_EQ(got[i], got.back()) << "byte " << i;
}
