/* The colours that fill what the scanner did not deliver: the padding
 * values of a job (from its background raster, else from the gamma tables
 * by scan mode and dropout colour), the end-of-page padding in the
 * caller's format, and the background colour of padding lines. Each table
 * puts cases on both sides of the limits the values follow. */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "CScanner.h"
#include "CScannerManagerScannerItem.h"
#include "Gen2Profile.h"
#include "ScanEngine.h"

using namespace ovrdrv;

namespace {

using Bytes = std::vector<uint8_t>;

/* A device item with a model, its gamma buffer of 256-entry tables and no
 * background raster. */
struct Job {
    explicit Job(std::vector<Device_Features> features = {}) {
        features.push_back(0);
        model = new CScanner(features.data());
        const vexo_emu::gen2::Profile p = vexo_emu::gen2::SentrelD110();
        model->SetInquiryData(p.inquiry.data(), p.inquiry.data() + vexo_emu::gen2::kExtOffset);
        std::memset(&item, 0, sizeof item);
        item.pScanner = model;
        gamma.assign(2048, 0);
        item.pGammaTable = gamma.data();
        item.wGammaTableHalfSize = 1024;
    }
    ~Job() { delete model; }
    /* Table k (filter k of head 1) gives value at input 220. */
    void Gamma(uint8_t t1, uint8_t t2, uint8_t t3) {
        gamma[256 + 220] = t1;
        gamma[512 + 220] = t2;
        gamma[768 + 220] = t3;
    }
    void Parameter(uint32_t mode, uint8_t bits, uint16_t method = 1, uint8_t colorFilter = 0, uint16_t compression = 0,
                   uint16_t deviceMethod = 0xFFFF) {
        SCANPARAMETER_UNION u = {};
        u.v200.Version = 200;
        u.v200.Size = 116;
        u.v200.XRes = u.v200.YRes = 300;
        u.v200.ScanMode = mode;
        u.v200.BitsPerPixel = bits;
        u.v200.ScanMethod = method;
        u.v200.ColorFilter = colorFilter;
        u.v200.Compression = compression;
        model->SetAPScanParameter(&u);
        model->TransformScanParameter(&item);
        if (deviceMethod != 0xFFFF) {
            /* The device parameter's method as a model that scans the rear
             * through the duplex path would give it. */
            SCANPARAMETER_UNION d = u;
            d.v200.ScanMethod = deviceMethod;
            model->SetAPScanParameter(&d);
            model->TransformScanParameter(&item);
            model->SetAPScanParameter(&u);
        }
    }
    /* A background raster of w pixels a channel: side s, channel c holds
     * run(s, c) as its w bytes. */
    void Background(uint32_t w, uint32_t channels, uint32_t sides, const std::vector<Bytes>& runs) {
        raster.assign(size_t(w) * channels * sides, 0);
        for (size_t k = 0; k < runs.size(); ++k) std::memcpy(raster.data() + k * w, runs[k].data(), w);
        item.pBackgroundFront = raster.data();
        item.dwBackgroundPixels = w;
        item.dwBackgroundSizeOneSide = w * channels;
    }
    Bytes Values() {
        const uint8_t preset[6] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66};
        std::memcpy(item.bPaddingValues, preset, 6);
        EXPECT_EQ(CountingPaddingValues(&item), 1);
        item.pBackgroundFront = nullptr;  // the raster is the test's
        return Bytes(item.bPaddingValues, item.bPaddingValues + 6);
    }

    CScanner* model = nullptr;
    CScannerManagerScannerItem item;
    Bytes gamma, raster;
};

}  // namespace

/* Without a background raster: v from the three tables at input 220
 * ((t1 + 3 t2 + 2 t3) / 6, or the dropout colour's table), then by mode. */
TEST(Padding, ValuesFromTheGammaTablesByModeAndDropout) {
    struct Case {
        const char* name;
        std::vector<Device_Features> features;
        uint8_t t1, t2, t3;
        uint32_t mode;
        uint8_t colorFilter;
        Bytes front;  // bytes 0 to 2; 3 to 5 copy them
    };
    const Case cases[] = {
        {"lineart, v 128", {}, 128, 128, 128, 0, 0, {0xFF, 0x22, 0x33}},
        {"lineart, v 129", {}, 129, 129, 129, 0, 0, {0x00, 0x22, 0x33}},
        {"lineart, v 128, feature 59", {59}, 128, 128, 128, 0, 0, {0x00, 0x22, 0x33}},
        {"lineart, v 129, feature 59", {59}, 129, 129, 129, 0, 0, {0xFF, 0x22, 0x33}},
        {"halftone, v 128", {}, 128, 128, 128, 1, 0, {0xFF, 0x22, 0x33}},
        {"dynamic lineart, v 129", {}, 129, 129, 129, 3, 0, {0x00, 0x22, 0x33}},
        {"diffusion, the weights decide", {}, 200, 100, 110, 5, 0, {0xFF, 0x22, 0x33}},  // 720 / 6 = 120
        {"gray, the weighted tables", {}, 100, 150, 200, 2, 0, {158, 0x22, 0x33}},      // 950 / 6
        {"gray, the weights round down", {}, 101, 150, 200, 2, 0, {158, 0x22, 0x33}},   // 951 / 6
        {"gray, the weights reach the next", {}, 104, 150, 200, 2, 0, {159, 0x22, 0x33}},  // 954 / 6
        {"gray, red dropout", {}, 100, 150, 200, 2, 1, {100, 0x22, 0x33}},
        {"gray, green dropout", {}, 100, 150, 200, 2, 2, {150, 0x22, 0x33}},
        {"gray, blue dropout", {}, 100, 150, 200, 2, 3, {200, 0x22, 0x33}},
        {"gray, a filter above 3 counts as none", {}, 100, 150, 200, 2, 9, {158, 0x22, 0x33}},
        {"gray, filter 255 counts as none", {}, 100, 150, 200, 2, 255, {158, 0x22, 0x33}},
        {"colour", {}, 100, 150, 200, 4, 0, {100, 150, 200}},
        {"colour ignores the dropout", {}, 100, 150, 200, 4, 2, {100, 150, 200}},
        {"infrared", {}, 100, 150, 200, 6, 0, {158, 0x80, 0x80}},
        {"ultraviolet", {}, 100, 150, 200, 7, 0, {0, 0, 0}},
        {"JPEG gray", {}, 100, 150, 200, 0x06000002, 0, {0, 0, 0}},
        {"colour with infrared", {}, 100, 150, 200, 0x08000004, 0, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        Job job(c.features);
        job.Gamma(c.t1, c.t2, c.t3);
        job.Parameter(c.mode, c.mode == 4 ? 24 : 8, 1, c.colorFilter);
        Bytes want = c.front;
        want.insert(want.end(), c.front.begin(), c.front.end());
        EXPECT_EQ(job.Values(), want) << c.name;
    }
}

/* With a background raster: each side's channel is the mean of the middle
 * half of its run; the modes without a background, a compressed caller
 * format and a missing raster take the tables instead. */
TEST(Padding, ValuesFromTheBackgroundRaster) {
    const Bytes ramp = {0, 0, 10, 20, 30, 40, 255, 255};  // middle half: 10, 20, 30, 40
    const Bytes edges = {255, 255, 1, 2, 3, 4, 0, 0};
    struct Case {
        const char* name;
        uint32_t mode;
        uint16_t method, deviceMethod, compression;
        uint32_t w, channels, sides;
        std::vector<Bytes> runs;
        Bytes want;
    };
    const Bytes full(10, 250);
    const Case cases[] = {
        {"gray, one side", 2, 1, 0xFFFF, 0, 8, 1, 1, {ramp}, {25, 0x22, 0x33, 0x44, 0x55, 0x66}},
        {"gray, duplex", 2, 4, 0xFFFF, 0, 8, 1, 2, {ramp, edges}, {25, 0x22, 0x33, 2, 0x55, 0x66}},
        {"colour, one side", 4, 1, 0xFFFF, 0, 8, 3, 1, {ramp, edges, Bytes(8, 7)}, {25, 2, 7, 0x44, 0x55, 0x66}},
        {"colour, duplex", 4, 4, 0xFFFF, 0, 8, 3, 2, {ramp, edges, Bytes(8, 7), edges, ramp, Bytes(8, 9)},
         {25, 2, 7, 2, 25, 9}},
        {"the rear through the duplex path", 2, 5, 4, 0, 8, 1, 1, {ramp}, {25, 0x22, 0x33, 25, 0x22, 0x33}},
        {"YCbCr takes one channel", 0x01000004, 1, 0xFFFF, 0, 8, 3, 1, {ramp, edges, edges}, {25, 0x22, 0x33, 0x44, 0x55, 0x66}},
        {"a width not a multiple of 4 stays a byte", 2, 1, 0xFFFF, 0, 10, 1, 1, {full}, {250, 0x22, 0x33, 0x44, 0x55, 0x66}},
        /* The tables (all 128 at 220): lineart gives 0xFF, gray 128, JPEG 0. */
        {"lineart has no background", 0, 1, 0xFFFF, 0, 8, 1, 1, {ramp}, {0xFF, 0x22, 0x33, 0xFF, 0x22, 0x33}},
        {"a compressed caller format", 0x06000002, 1, 0xFFFF, 132, 8, 1, 1, {ramp}, {0, 0, 0, 0, 0, 0}},
        {"gray with compression", 2, 1, 0xFFFF, 1, 8, 1, 1, {ramp}, {128, 0x22, 0x33, 128, 0x22, 0x33}},
    };
    for (const Case& c : cases) {
        Job job;
        job.Gamma(128, 128, 128);
        job.Parameter(c.mode, c.mode == 4 || c.mode == 0x01000004 ? 24 : 8, c.method, 0, c.compression, c.deviceMethod);
        job.Background(c.w, c.channels, c.sides, c.runs);
        EXPECT_EQ(job.Values(), c.want) << c.name;
    }
    Job none;
    none.Gamma(128, 128, 128);
    none.Parameter(2, 8);
    EXPECT_EQ(none.Values(), (Bytes{128, 0x22, 0x33, 128, 0x22, 0x33})) << "no raster";
}

/* The end-of-page padding in the caller's format: gray 8 and 16 bits,
 * colour 24 and 48 bits, every other format byte by byte; whole samples
 * and pixels only, the bytes after them stay. */
TEST(Padding, EndOfPagePaddingInTheCallersFormat) {
    const uint8_t values[3] = {0xA1, 0xB2, 0xC3};
    struct Case {
        const char* name;
        uint32_t mode;
        uint8_t bits;
        uint32_t size;
        Bytes want;
    };
    const uint8_t o = 0x5A;  // untouched
    const Case cases[] = {
        {"gray 8", 2, 8, 5, {0xA1, 0xA1, 0xA1, 0xA1, 0xA1}},
        {"gray 16", 2, 16, 5, {0xA1, 0, 0xA1, 0, o}},
        {"colour 24", 4, 24, 10, {0xA1, 0xB2, 0xC3, 0xA1, 0xB2, 0xC3, 0xA1, 0xB2, 0xC3, o}},
        {"colour 24, less than a pixel", 4, 24, 2, {o, o}},
        {"colour 48", 4, 48, 13, {0xA1, 0, 0xB2, 0, 0xC3, 0, 0xA1, 0, 0xB2, 0, 0xC3, 0, o}},
        {"colour 32", 4, 32, 4, {0xA1, 0xA1, 0xA1, 0xA1}},
        {"gray 4", 2, 4, 3, {0xA1, 0xA1, 0xA1}},
        {"lineart", 0, 1, 3, {0xA1, 0xA1, 0xA1}},
        {"JPEG colour", 0x04000004, 24, 4, {0xA1, 0xA1, 0xA1, 0xA1}},
        {"infrared", 6, 8, 3, {0xA1, 0xA1, 0xA1}},
    };
    for (const Case& c : cases) {
        Job job;
        job.Parameter(c.mode, c.bits);
        Bytes buffer(c.size, o);
        EOPPadding(&job.item, buffer.data(), c.size, values);
        EXPECT_EQ(buffer, c.want) << c.name;
    }
}

/* Padding lines take the colour of a background the inquiry record names
 * (front feeder, rear feeder, flatbed): gray its mean, colour its pixels;
 * other modes leave the lines alone. The low 24 bits of the mode count. */
TEST(Padding, PaddingLinesTakeTheBackgroundsColour) {
    const vexo_emu::gen2::Profile p = vexo_emu::gen2::SentrelD110();
    Bytes q(p.inquiry.begin(), p.inquiry.end());
    const uint8_t colours[9] = {250, 251, 252, 1, 2, 2, 30, 60, 91};
    std::memcpy(q.data() + 103, colours, 9);
    struct Case {
        const char* name;
        BGPADDINGTYPE type;
        uint32_t mode, size;
        Bytes want;
    };
    const uint8_t o = 0x5A;
    const Case cases[] = {
        {"gray, front feeder", kFrontADFBackground, 2, 3, {251, 251, 251}},
        {"gray, rear feeder rounds down", kRearADFBackground, 2, 2, {1, 1}},  // 5 / 3
        {"gray, flatbed", kFlatbedBackground, 2, 2, {60, 60}},
        {"JPEG gray counts as gray", kFlatbedBackground, 0x06000002, 2, {60, 60}},
        {"colour, front feeder", kFrontADFBackground, 4, 7, {250, 251, 252, 250, 251, 252, o}},
        {"colour, flatbed", kFlatbedBackground, 4, 3, {30, 60, 91}},
        {"colour with infrared counts as colour", kRearADFBackground, 0x08000004, 3, {1, 2, 2}},
        {"lineart leaves the lines", kFrontADFBackground, 0, 3, {o, o, o}},
        {"infrared leaves the lines", kFrontADFBackground, 6, 3, {o, o, o}},
    };
    for (const Case& c : cases) {
        Bytes buffer(c.size, o);
        PaddingLines(buffer.data(), c.size, c.type, q.data(), c.mode);
        EXPECT_EQ(buffer, c.want) << c.name;
    }
}
