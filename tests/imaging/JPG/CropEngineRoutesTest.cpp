/* The crop engine's less travelled routes through imva_jpg: the long
 * fixed-size crop of a stored page (cropped, re-fed, handed out again), the
 * fall-back to the strip-wise content crop on memory shortage, the head lines
 * of the next page in continuous scanning, and the edge cleanup of a raw
 * output. The coder is the codec's own front; the crop-deskew and cleanup
 * cores are stand-ins that record what they were given. */
#include <malloc.h>
#include <turbojpeg.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CropServicesSupport.h"
#include "FrontSupport.h"
#include "ReferenceDecoder.h"
#include "core/ImvaFrame.h"
#include "core/ImvaMemory.h"
#include "JPG/JPG.h"

using namespace imva;
using Bytes = std::vector<uint8_t>;

namespace {

/* ---- what the stand-ins answer and saw ---- */

struct StandIns {
    long coreAnswer = 0;        /* answer of the crop-deskew cores (-4001: memory shortage) */
    long fullDecodeAnswer = 0;  /* answer of a whole-image decode, when not 0 */
    long headDecodeAnswer = 0;  /* answer of a head decode (JPEGDecodeLines set), when not 0 */
    long requestLines = 0;      /* lines the continuous core asks of the next page */
    int cropCalls = 0, contCalls = 0, contImageCalls = 0;
    long line = 0;
    Bytes firstLine;
    long headDecodeLines = -1; /* JPEGDecodeLines of the head decode */
    long headLines = -1;
    Bytes head;
    /* edge cleanup */
    int edgeCalls = 0;
    const uint8_t* edgeSrc = nullptr;
    uint8_t* edgeDes = nullptr;
    NIDATA edgeRecord{};
    uint32_t edgeWidth = 0, edgeHeight = 0; /* sizes it reports */
} g;

constexpr int kCut = 2;    /* border the stand-in crop removes on each side */
constexpr int kMargin = 3; /* columns the stand-in cleanup paints on each side */
constexpr uint8_t kPaint = 0xEE;

using cropservices::OwnEncoder;

/* The own decoder, answering a chosen failure for whole-page or head decodes. */
long OwnDecoder(const uint8_t* src, uint8_t** des, NIDATA* ni, unsigned long* size, long* status) {
    if (src || des) {
        const long lines = ni->OutImage.Jpeg.JPEGDecodeLines;
        if (lines) g.headDecodeLines = lines;
        const long inject = lines ? g.headDecodeAnswer : g.fullDecodeAnswer;
        if (inject) {
            *status = inject == -4001 ? -1012 : -1007;
            return inject;
        }
    }
    return cropservices::OwnDecoder(src, des, ni, size, status);
}

/* Byte positions of R, G, B in a pixel of `bpp` bytes with channel code `seq`. */
const int* Positions(int bpp, int seq) {
    static const int rgb[3] = {0, 1, 2}, bgr[3] = {2, 1, 0}, xrgb[3] = {1, 2, 3};
    if (bpp == 4) return seq == 5 ? xrgb : rgb;
    return seq == 3 || seq == 4 ? bgr : rgb;
}

/* Bytes per pixel and channel code of an OutMode (low 7 bits). */
void OutLayout(int mode, int inBpp, int* bpp, int* seq) {
    if (inBpp == 1 || mode == 2) *bpp = 1, *seq = 0;
    else if (mode == 0x08) *bpp = 4, *seq = 2;
    else if (mode == 0x10) *bpp = 4, *seq = 5;
    else *bpp = 3, *seq = 1;
}

/* Cuts kCut pixels off every side, writing the layout OutMode asks for. */
long CutBorder(const uint8_t* src, uint8_t** des, NIDATA* ni) {
    auto& in = ni->InImage;
    const int inBpp = in.BitsPerPixel / 8;
    const int mode = in.ScanMode & 0x7F;
    const int inSeq = inBpp == 1 ? 0 : mode == 0x08 ? 2 : mode == 0x10 ? 5 : 1;
    int outBpp = 0, outSeq = 0;
    OutLayout(ni->OutImage.OutMode & 0x7F, inBpp, &outBpp, &outSeq);
    const long w = long(in.Pixel) - 2 * kCut, h = long(in.Line) - 2 * kCut;
    if (!*des) *des = static_cast<uint8_t*>(AllocateMemory(nullptr, uint32_t(w * h * outBpp), 0));
    const int* ip = Positions(inBpp, inSeq);
    const int* op = Positions(outBpp, outSeq);
    for (long y = 0; y < h; ++y)
        for (long x = 0; x < w; ++x) {
            const uint8_t* s = src + (y + kCut) * in.BytesPerLine + (x + kCut) * inBpp;
            uint8_t* d = *des + (y * w + x) * outBpp;
            if (outBpp == 1) {
                d[0] = s[0];
                continue;
            }
            if (outBpp == 4) d[outSeq == 5 ? 0 : 3] = 0;
            for (int c = 0; c < 3; ++c) d[op[c]] = s[ip[c]];
        }
    ni->OutImage.ImageWidth = uint32_t(w);
    ni->OutImage.ImageHeight = uint32_t(h);
    return 0;
}

long StandInCrop(const uint8_t* src, uint8_t** des, NIDATA* ni, LDOCUMENTINFO* info, long* status) {
    ++g.cropCalls;
    g.line = ni->InImage.Line;
    g.firstLine.assign(src, src + ni->InImage.BytesPerLine);
    if (g.coreAnswer < 0) {
        *status = g.coreAnswer == -4001 ? -1012 : -1007;
        return g.coreAnswer;
    }
    if (info) info->fSkewedAngle = 1.5f;
    *status = 0;
    return CutBorder(src, des, ni);
}

long StandInCropCont(const uint8_t* src, uint8_t**, NIDATA* ni, LDOCUMENTINFO*, long* status, long* requested) {
    ++g.contCalls;
    g.line = ni->InImage.Line;
    g.firstLine.assign(src, src + ni->InImage.BytesPerLine);
    *requested = g.requestLines;
    if (g.coreAnswer < 0) {
        *status = g.coreAnswer == -4001 ? -1012 : -1007;
        return g.coreAnswer;
    }
    *status = 0;
    return 0;
}

long StandInContImage(const uint8_t* src, uint8_t** des, NIDATA* ni, const uint8_t* head, long* status, long lines) {
    ++g.contImageCalls;
    g.headLines = head ? lines : 0;
    g.head.clear();
    if (head && lines > 0) g.head.assign(head, head + size_t(lines) * ni->InImage.BytesPerLine);
    *status = 0;
    return CutBorder(src, des, ni);
}

/* Paints kMargin columns at both sides of every line of *des, in place. */
long StandInCleanup(const uint8_t* src, uint8_t** des, NIDATA* rec, void*, long* status) {
    ++g.edgeCalls;
    g.edgeSrc = src;
    g.edgeDes = *des;
    g.edgeRecord = *rec;
    const auto& in = rec->InImage;
    const long bpp = in.BitsPerPixel / 8;
    for (uint32_t y = 0; y < in.Line; ++y)
        for (long x = 0; x < kMargin; ++x) {
            memset(*des + y * in.BytesPerLine + x * bpp, kPaint, size_t(bpp));
            memset(*des + y * in.BytesPerLine + (long(in.Pixel) - 1 - x) * bpp, kPaint, size_t(bpp));
        }
    rec->OutImage.ImageWidth = g.edgeWidth;
    rec->OutImage.ImageHeight = g.edgeHeight;
    *status = 0;
    return 0;
}

JpgCropServices StandInServices() {
    return {OwnEncoder, OwnDecoder, StandInCrop, StandInCropCont, StandInContImage, StandInCleanup};
}

/* ---- host allocator refusing one caller buffer ---- */

size_t g_refuseFrom = 0; /* the next caller buffer of at least this size is refused; 0: none */
int g_refused = 0;
void* HostAlloc(size_t size) {
    if (g_refuseFrom && size >= g_refuseFrom) {
        g_refuseFrom = 0;
        ++g_refused;
        return nullptr;
    }
    return malloc(size);
}
void HostFree(void* p) { free(p); }
void* HostRealloc(void* p, size_t size) { return realloc(p, size); }
size_t HostUsable(void* p) { return malloc_usable_size(p); }

/* ---- images and streams ---- */

/* Smooth content (JPEG-friendly) with every row and column distinct. */
Bytes Pattern(int w, int h, int channels, int seed = 0) {
    Bytes p(size_t(w) * h * channels);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < channels; ++c)
                p[(size_t(y) * w + x) * channels + c] =
                    uint8_t(40 + (x * 2 + c * 30 + seed * 13) % 90 + (y % 120) / 2 + c * 10);
    return p;
}

Bytes TjEncode(const Bytes& pixels, int w, int h, int channels, int dpi = 300) {
    tjhandle tj = tjInitCompress();
    unsigned char* out = nullptr;
    unsigned long size = 0;
    EXPECT_EQ(tjCompress2(tj, pixels.data(), w, 0, h, channels == 1 ? TJPF_GRAY : TJPF_RGB, &out, &size,
                          channels == 1 ? TJSAMP_GRAY : TJSAMP_444, 95, 0),
              0);
    Bytes jpeg(out, out + size);
    tjFree(out);
    tjDestroy(tj);
    return fronttest::WithDensity(jpeg, 1, dpi, dpi);
}

NIDATA Page(uint8_t scanMode, long bits, long w, long h, long step, uint16_t outMode, int dpi = 300) {
    NIDATA ni{};
    ni.InImage.ScanType = 1;
    ni.InImage.ScanMode = scanMode;
    ni.InImage.BitsPerPixel = uint8_t(bits);
    ni.InImage.SamplePerPixel = uint8_t(bits / 8);
    ni.InImage.Pixel = uint32_t(w);
    ni.InImage.Line = uint32_t(h);
    ni.InImage.BytesPerLine = uint32_t(step);
    ni.InImage.XRes = ni.InImage.YRes = uint16_t(dpi);
    ni.OutImage.OutMode = outMode;
    return ni;
}

long FeedJpeg(uint8_t* id, const Bytes& jpeg, long* status) {
    return jpgImvaSetInput(id, 0, 1, 0, 0, 0, 0, jpeg.data(), jpeg.size(), 0, 0, 0, 0, 0, 0, 0, status);
}

long FeedRaw(uint8_t* id, const Bytes& raw, long bits, long seq, long w, long h, int dpi, long* status) {
    return jpgImvaSetInput(id, 0, 0, 0, 0, 0, 0, raw.data(), 0, bits, seq, w, h, w * bits / 8, dpi, dpi, status);
}

struct Strip {
    long msg = 0, status = 0;
    int64_t height = 0;
    Bytes data;
};

/* Output calls until the page is complete; raw strips are ImageWidth x bpp bytes a line. */
std::vector<Strip> HandOutAll(NIDATA* ni, int bpp, LDOCUMENTINFO* doc = nullptr) {
    std::vector<Strip> strips;
    for (int i = 0; i < 50; ++i) {
        uint8_t* out = nullptr;
        unsigned long size = 0;
        Strip s;
        s.msg = jpgImvaJpegCropStrip(0, 0, nullptr, 0, 0, &out, &size, &s.height, ni, doc, &s.status);
        if (out) {
            s.data.assign(out, out + size_t(ni->OutImage.ImageWidth) * bpp * size_t(s.height));
            FreeMemoryBlock(out);
        }
        strips.push_back(s);
        if (s.msg < 0 || s.status != kJpgCropMoreStrips) break;
    }
    return strips;
}

class CropEngineRoutes : public ::testing::Test {
protected:
    void SetUp() override {
        jpgReset(nullptr, 1);
        jpgImvaReset(nullptr, 1);
        memset(lContSkipLines, 0, sizeof lContSkipLines);
        jpgImvaSetServices(StandInServices());
        g = StandIns{};
    }
    void TearDown() override {
        jpgImvaReset(nullptr, 1);
        jpgReset(nullptr, 1);
        jpgImvaSetServices({});
        SetAllocFunctions(nullptr, nullptr, nullptr, nullptr);
        g_refuseFrom = 0;
    }
    uint8_t Assign() {
        uint8_t id = 0;
        long status = 1;
        EXPECT_EQ(jpgImvaAssignedImageId(&id, &status), 0);
        return id;
    }
};

/* ---- long fixed-size crop of a stored page ---- */

TEST_F(CropEngineRoutes, LongFixedSizeCropIsCroppedRefedAndHandedOutAtTheFixedSize) {
    struct Case {
        const char* name;
        bool jpeg;               /* stored as JPEG strips (24-bit), else one raw image */
        long bits, seq;          /* raw input layout */
        std::vector<int> heights;
        int width, dpi;
        uint8_t autoCrop;
        long fixedWidth, fixedHeight;
        uint16_t outMode;
        int outBpp, outSeq;
        bool byCore;             /* the stand-in crop cut the page before the re-feed */
        bool refedAsJpeg;
    } cases[] = {
        {"two JPEG images, cropped, padded to 45 inches, 32-bit out", true, 24, 1, {200, 300}, 96, 20, 0x05, 100, 900,
         0x08, 4, 2, true, false},
        {"one raw 32-bit image, cropped, cut narrower, 32-bit out", false, 32, 5, {500}, 96, 20, 0x05, 80, 900, 0x10, 4,
         5, true, false},
        {"44-inch JPEG page, fixed size only, cut to 43 inches", true, 24, 1, {200, 240}, 64, 10, 0x04, 64, 430, 0x08,
         4, 2, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g = StandIns{};
        uint8_t id = Assign();
        long status = 0;
        Bytes page; /* the stored page as the engine sees it, 3 bytes (JPEG) or bits/8 bytes a pixel */
        const int inBpp = c.jpeg ? 3 : int(c.bits / 8);
        int total = 0;
        for (int h : c.heights) {
            const Bytes strip = Pattern(c.width, h, inBpp, h);
            if (c.jpeg) {
                const Bytes jpeg = TjEncode(strip, c.width, h, 3, c.dpi);
                const Bytes decoded = jpgtest::ReferencePixels(jpeg.data(), jpeg.size());
                page.insert(page.end(), decoded.begin(), decoded.end());
                ASSERT_EQ(FeedJpeg(&id, jpeg, &status), 0);
            } else {
                page.insert(page.end(), strip.begin(), strip.end());
                ASSERT_EQ(FeedRaw(&id, strip, c.bits, c.seq, c.width, h, c.dpi, &status), 0);
            }
            total += h;
        }
        ASSERT_EQ(jpgImvaFinishInput(&id, 0, 0, 0, &status), 0);
        ASSERT_EQ(jpgCrop[id].nImageStripNum, int(c.heights.size()));

        NIDATA ni = Page(c.jpeg ? 0x84 : 0x10, c.bits, c.width, total, c.width * inBpp, c.outMode, c.dpi);
        ni.InImage.ScanType = 1;
        ni.OutImage.AutoCrop = c.autoCrop;
        ni.OutImage.Rotate = 0;
        ni.OutImage.EdgeCleanup = 0x01; /* cleared by the re-feed */
        ni.OutImage.ImageWidth = uint32_t(c.fixedWidth);
        ni.OutImage.ImageHeight = uint32_t(c.fixedHeight);
        ni.OutImage.Color.BackgroundColorR = 11;
        ni.OutImage.Color.BackgroundColorG = 22;
        ni.OutImage.Color.BackgroundColorB = 33;
        ni.OutImage.InternalUse = id;
        const std::vector<Strip> strips = HandOutAll(&ni, c.outBpp);
        ASSERT_FALSE(strips.empty());
        for (size_t i = 0; i < strips.size(); ++i) {
            EXPECT_EQ(strips[i].msg, 0) << i;
            EXPECT_EQ(strips[i].status, i + 1 < strips.size() ? kJpgCropMoreStrips : 0) << i;
        }
        EXPECT_EQ(g.cropCalls, c.byCore ? 1 : 0);
        /* The uncropped copy of the page goes through the raw copy, cleanup included; the re-feed then drops it. */
        EXPECT_EQ(g.edgeCalls, c.byCore ? 0 : 1);
        EXPECT_EQ(+ni.OutImage.ImageWidth, unsigned(c.fixedWidth));
        EXPECT_EQ(+ni.OutImage.ImageHeight, unsigned(c.fixedHeight));
        EXPECT_EQ(+ni.OutImage.AutoCrop, kFixedSizeCrop);
        EXPECT_EQ(+ni.OutImage.EdgeCleanup, 0);

        /* The slot now holds the cropped page, fed again. */
        const int cw = c.byCore ? c.width - 2 * kCut : c.width, ch = c.byCore ? total - 2 * kCut : total;
        const uint8_t held = ni.OutImage.InternalUse;
        ASSERT_GE(held, 1);
        ASSERT_LE(held, 8);
        EXPECT_EQ(jpgCrop[held].nImageWidth, cw);
        EXPECT_EQ(jpgCrop[held].nImageHeight, ch);
        EXPECT_EQ(jpgCrop[held].nResolutionY, c.dpi);
        EXPECT_EQ(jpgCrop[held].nIsJpeg, c.refedAsJpeg ? 1 : 0);

        Bytes out;
        int64_t lines = 0;
        for (const Strip& s : strips) {
            out.insert(out.end(), s.data.begin(), s.data.end());
            lines += s.height;
        }
        ASSERT_EQ(lines, c.fixedHeight);
        ASSERT_EQ(out.size(), size_t(c.fixedWidth) * c.fixedHeight * c.outBpp);

        /* Fixed geometry: a narrower size keeps the middle, a wider one pads both sides; rows below the page are fill. */
        const long shift = c.fixedWidth < cw ? (cw - c.fixedWidth) / 2 : 0;
        const long padLeft = c.fixedWidth > cw ? (c.fixedWidth - cw) / 2 : 0;
        const int* ip = Positions(inBpp, c.jpeg ? 1 : int(c.seq));
        const int* op = Positions(c.outBpp, c.outSeq);
        const uint8_t fill[3] = {11, 22, 33};
        const int origin = c.byCore ? kCut : 0;
        const long tolerance = c.refedAsJpeg ? 40 : 0; /* re-fed JPEG strips are coded at quality 30 */
        double errorSum = 0;
        long errorCount = 0, worst = 0, fillErrors = 0;
        for (long y = 0; y < c.fixedHeight; ++y)
            for (long x = 0; x < c.fixedWidth; ++x) {
                const uint8_t* o = &out[(size_t(y) * c.fixedWidth + x) * c.outBpp];
                const long px = x - padLeft + shift;
                const bool inside = y < ch && px >= 0 && px < cw;
                for (int k = 0; k < 3; ++k) {
                    if (!inside) {
                        fillErrors += o[op[k]] != fill[k];
                        continue;
                    }
                    const bool painted = !c.byCore && (px < kMargin || px >= cw - kMargin);
                    const uint8_t want =
                        painted ? kPaint
                                : page[(size_t(y + origin) * c.width + size_t(px + origin)) * inBpp + size_t(ip[k])];
                    const long e = std::abs(long(o[op[k]]) - want);
                    worst = std::max(worst, e);
                    errorSum += double(e);
                    ++errorCount;
                }
            }
        EXPECT_EQ(fillErrors, 0);
        EXPECT_LE(worst, tolerance);
        EXPECT_LE(errorSum / double(std::max(errorCount, 1L)), c.refedAsJpeg ? 4.0 : 1.0);
        jpgImvaReset(&ni.OutImage.InternalUse, 0);
    }
}

/* ---- memory shortage in the pixel route ---- */

TEST_F(CropEngineRoutes, MemoryShortageInThePixelRouteFallsBackToTheStripWiseCrop) {
    const int w = 96, h = 80;
    const Bytes jpeg = TjEncode(Pattern(w, h, 3), w, h, 3);
    const Bytes head = TjEncode(Pattern(w, 32, 3, 7), w, 32, 3);
    struct Case {
        const char* name;
        long coreAnswer, fullDecodeAnswer, headDecodeAnswer;
        bool refuseOutput, contScan, cropAsked;
        int cropCalls;
    } cases[] = {
        {"the crop-deskew core answers -4001", -4001, 0, 0, false, false, true, 1},
        {"the page decode answers -4001", 0, -4001, 0, false, false, true, 0},
        {"the caller's buffer is refused", 0, 0, 0, true, false, false, 0},
        {"the decode of the next page's head answers -4001", 0, 0, -4001, false, true, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto request = [&](long longPage, long* status, LDOCUMENTINFO* doc, NIDATA* ni) {
            *ni = Page(0x84, 24, 0, 0, 0, 0x04);
            ni->InImage.CurPages = 2;
            ni->OutImage.AutoCrop = c.cropAsked ? kAutoCropOn : 0;
            ni->OutImage.InternalUse = 3;
            uint8_t* out = nullptr;
            const long msg = jpgImvaJpegCrop(longPage, c.contScan, 0, jpeg.data(), jpeg.size(),
                                             c.contScan ? head.data() : nullptr, c.contScan ? head.size() : 0, 0, &out,
                                             nullptr, ni, doc, status);
            Bytes bytes;
            if (out) {
                bytes.assign(out, out + size_t(ni->OutImage.ImageWidth) * ni->OutImage.ImageHeight * 3);
                FreeMemoryBlock(out);
            }
            EXPECT_EQ(msg, 0);
            return bytes;
        };
        /* What the strip-wise crop makes of the page when asked for directly. */
        g = StandIns{};
        NIDATA direct{};
        long status = 1;
        const Bytes expected = request(1, &status, nullptr, &direct);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(g.cropCalls + g.contCalls, 0);

        g = StandIns{};
        g.coreAnswer = c.coreAnswer;
        g.fullDecodeAnswer = c.fullDecodeAnswer;
        g.headDecodeAnswer = c.headDecodeAnswer;
        g.requestLines = 12;
        lContSkipLines[0][3] = 0;
        if (c.refuseOutput) {
            ASSERT_EQ(SetAllocFunctions(HostAlloc, HostFree, HostRealloc, HostUsable), 1);
            g_refused = 0;
            g_refuseFrom = size_t(w) * h * 3;
        }
        LDOCUMENTINFO doc{};
        doc.fSkewedAngle = 9;
        NIDATA ni{};
        const Bytes got = request(0, &status, &doc, &ni);
        SetAllocFunctions(nullptr, nullptr, nullptr, nullptr);
        if (c.refuseOutput) {
            EXPECT_EQ(g_refused, 1);
        }
        EXPECT_EQ(status, kJpgCropStripWise);
        EXPECT_EQ(g.cropCalls, c.cropCalls);
        EXPECT_EQ(g.contImageCalls, 0);
        EXPECT_EQ(lContSkipLines[0][3], 0);
        EXPECT_EQ(doc.fSkewedAngle, 0);
        EXPECT_EQ(+ni.OutImage.InternalUse, 3);
        EXPECT_EQ(+ni.OutImage.ImageWidth, +direct.OutImage.ImageWidth);
        EXPECT_EQ(+ni.OutImage.ImageHeight, +direct.OutImage.ImageHeight);
        EXPECT_TRUE(got == expected);
    }

    /* A stored page cropped as a whole comes out in one call with the fall-back status. */
    g = StandIns{};
    g.coreAnswer = -4001;
    uint8_t id = Assign();
    long status = 0;
    for (int sh : {32, 48}) ASSERT_EQ(FeedJpeg(&id, TjEncode(Pattern(w, sh, 3, sh), w, sh, 3), &status), 0);
    NIDATA ni = Page(0x84, 24, w, 80, w * 3, 0x04);
    ni.OutImage.AutoCrop = kAutoCropOn;
    ni.OutImage.InternalUse = id;
    const std::vector<Strip> strips = HandOutAll(&ni, 3);
    ASSERT_EQ(strips.size(), 1u);
    EXPECT_EQ(strips[0].msg, 0);
    EXPECT_EQ(strips[0].status, kJpgCropStripWise);
    EXPECT_EQ(g.cropCalls, 1);
    EXPECT_GT(strips[0].height, 0);
    EXPECT_EQ(strips[0].height, int64_t(+ni.OutImage.ImageHeight));
    EXPECT_EQ(+ni.OutImage.InternalUse, id);
}

/* ---- continuous scanning: the next page's head ---- */

TEST_F(CropEngineRoutes, ContinuousScanHandsTheDecodedHeadOverAndSkipsItOnTheNextPage) {
    const int w = 64, h = 96;
    const Bytes jpeg = TjEncode(Pattern(w, h, 1), w, h, 1);
    const Bytes pageRows = jpgtest::ReferencePixels(jpeg.data(), jpeg.size());
    struct Case {
        const char* name;
        long requested;
        int headRows;
        uint8_t scanType;
        uint16_t curPages;
        int side;
        bool stored; /* through the stored page crop of a slot */
        long decodeLines, handed;
    } cases[] = {
        {"12 lines asked: decoded in rows of 16, 12 handed over", 12, 40, 1, 2, 0, false, 16, 12},
        {"more lines asked than the head holds", 50, 32, 3, 2, 1, false, 64, 32},
        {"alternating path, even page: rear side", 20, 40, 2, 4, 1, false, 32, 20},
        {"alternating path, odd page: front side", 20, 40, 2, 3, 0, false, 32, 20},
        {"nothing asked: no head", 0, 40, 1, 2, 0, false, -1, 0},
        {"stored page of one image", 12, 40, 1, 2, 0, true, 16, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g = StandIns{};
        memset(lContSkipLines, 0, sizeof lContSkipLines);
        const Bytes head = TjEncode(Pattern(w, c.headRows, 1, 3), w, c.headRows, 1);
        const Bytes headRows = jpgtest::ReferencePixels(head.data(), head.size());
        uint8_t id = 4;
        if (c.stored) {
            id = Assign();
            long status = 0;
            ASSERT_EQ(FeedJpeg(&id, jpeg, &status), 0);
        }
        g.requestLines = c.requested;
        for (int call = 0; call < 2; ++call) {
            SCOPED_TRACE(call);
            NIDATA ni = Page(0x82, 8, w, h, w, 0x02);
            ni.InImage.ScanType = c.scanType;
            ni.InImage.CurPages = c.curPages;
            ni.OutImage.AutoCrop = kAutoCropOn;
            ni.OutImage.InternalUse = id;
            uint8_t* out = nullptr;
            long status = 1, msg;
            if (c.stored) {
                int64_t height = 0;
                unsigned long size = 0;
                msg = jpgImvaJpegCropStrip(0, 1, head.data(), head.size(), 0, &out, &size, &height, &ni, nullptr,
                                           &status);
                EXPECT_EQ(height, h - (call ? c.handed : 0) - 2 * kCut);
            } else {
                msg = jpgImvaJpegCrop(0, 1, 0, jpeg.data(), jpeg.size(), head.data(), head.size(), 0, &out, nullptr,
                                      &ni, nullptr, &status);
            }
            ASSERT_EQ(msg, 0);
            EXPECT_EQ(status, 0);
            if (out) FreeMemoryBlock(out);
            EXPECT_EQ(g.contCalls, call + 1);
            EXPECT_EQ(g.cropCalls, 0);
            /* The lines handed to the previous page are skipped. */
            const long skipped = call ? c.handed : 0;
            EXPECT_EQ(g.line, h - skipped);
            ASSERT_EQ(g.firstLine.size(), size_t(w));
            long worst = 0;
            for (int x = 0; x < w; ++x)
                worst = std::max(worst, std::abs(long(g.firstLine[x]) - pageRows[size_t(skipped) * w + x]));
            EXPECT_EQ(worst, 0);
            EXPECT_EQ(+ni.InImage.Line, unsigned(h));
            EXPECT_EQ(+ni.OutImage.InternalUse, id);
            EXPECT_EQ(+ni.OutImage.ImageHeight, unsigned(h - skipped - 2 * kCut));
            /* The head: decoded, in whole rows of 16 asked, lowered as needed. */
            EXPECT_EQ(g.headDecodeLines, c.decodeLines);
            EXPECT_EQ(g.headLines, c.handed);
            ASSERT_EQ(g.head.size(), size_t(c.handed) * w);
            worst = 0;
            for (size_t i = 0; i < g.head.size(); ++i)
                worst = std::max(worst, std::abs(long(g.head[i]) - headRows[i]));
            EXPECT_EQ(worst, 0);
            EXPECT_EQ(lContSkipLines[c.side][id], c.handed);
            EXPECT_EQ(lContSkipLines[1 - c.side][id], 0);
        }
        if (c.stored) jpgImvaReset(&id, 0);
    }
}

/* ---- edge cleanup of a raw output ---- */

TEST_F(CropEngineRoutes, EdgeCleanupWorksInPlaceOnTheOutputAndItsSizesReplaceTheOutputSize) {
    enum Route { kRawCopy, kContentCrop, kStoredWhole, kStoredStrips };
    struct Case {
        const char* name;
        Route route;
        long bits;
        uint16_t outMode;
        uint8_t autoCrop, edge;
        int dpi;
        uint32_t reportW, reportH; /* the cleanup's sizes */
        bool called;
        uint8_t edgeSeen;
        int recordBits;
    } cases[] = {
        {"raw copy: the ID card border becomes the ID card", kRawCopy, 8, 0x02, 0, 0x0C, 300, 30, 20, true, 0x04, 8},
        {"raw copy widened to 32 bits", kRawCopy, 24, 0x08, 0, 0x01, 300, 0, 0, true, 0x01, 32},
        {"content crop of a long page", kContentCrop, 8, 0x02, kAutoCropOn, 0x0D, 10, 33, 44, true, 0x01, 8},
        {"content crop: ID card modes alone do nothing", kContentCrop, 8, 0x02, kAutoCropOn, 0x04, 10, 0, 0, false, 0,
         0},
        {"content crop of a fixed size: no cleanup", kContentCrop, 8, 0x02, kAutoCropOn | kFixedSizeCrop, 0x01, 10, 0,
         0, false, 0, 0},
        {"stored raw page handed out whole", kStoredWhole, 24, 0x04, 0, 0x0D, 300, 28, 25, true, 0x01, 24},
        {"stored page handed out in strips: no cleanup", kStoredStrips, 8, 0x02, 0, 0x01, 300, 0, 0, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g = StandIns{};
        g.edgeWidth = c.reportW;
        g.edgeHeight = c.reportH;
        const int w = 40, h = c.route == kContentCrop ? 430 : 30, bpp = int(c.bits / 8);
        const Bytes raw = Pattern(w, h, bpp);
        NIDATA ni = Page(bpp == 1 ? 0x02 : 0x04, c.bits, w, h, w * bpp, c.outMode, c.dpi);
        ni.OutImage.AutoCrop = c.autoCrop;
        ni.OutImage.EdgeCleanup = c.edge;
        ni.OutImage.ImageWidth = 36;
        ni.OutImage.ImageHeight = 400;
        uint8_t* out = nullptr;
        long status = 1, msg = 0;
        int64_t stripHeight = 0;
        uint32_t producedW = 0, producedH = 0;
        if (c.route == kRawCopy || c.route == kContentCrop) {
            msg = jpgImvaJpegCrop(0, 0, 0, raw.data(), 0, nullptr, 0, 0, &out, nullptr, &ni, nullptr, &status);
        } else {
            uint8_t id = Assign();
            if (c.route == kStoredWhole) {
                for (int i = 0; i < 3; ++i) {
                    const Bytes part(raw.begin() + i * 10 * w * bpp, raw.begin() + (i + 1) * 10 * w * bpp);
                    ASSERT_EQ(FeedRaw(&id, part, c.bits, 1, w, 10, c.dpi, &status), 0);
                }
            } else {
                for (int sh : {16, 32, 48}) ASSERT_EQ(FeedJpeg(&id, TjEncode(Pattern(w, sh, 1), w, sh, 1), &status), 0);
            }
            ASSERT_EQ(jpgImvaFinishInput(&id, 0, 0, 0, &status), 0);
            ni.OutImage.InternalUse = id;
            unsigned long size = 0;
            msg = jpgImvaJpegCropStrip(0, 0, nullptr, 0, 0, &out, &size, &stripHeight, &ni, nullptr, &status);
        }
        ASSERT_EQ(msg, 0);
        EXPECT_EQ(status, c.route == kStoredStrips ? kJpgCropMoreStrips : 0);
        EXPECT_EQ(g.edgeCalls, c.called ? 1 : 0);
        if (!c.called) {
            if (out) FreeMemoryBlock(out);
            continue;
        }
        const NIDATA& rec = g.edgeRecord;
        /* The cleanup got the output buffer itself, and saw the produced size. */
        EXPECT_EQ(g.edgeSrc, out);
        EXPECT_EQ(g.edgeDes, out);
        producedW = rec.InImage.Pixel;
        producedH = rec.InImage.Line;
        EXPECT_EQ(+rec.OutImage.EdgeCleanup, +c.edgeSeen);
        EXPECT_EQ(+rec.InImage.BitsPerPixel, unsigned(c.recordBits));
        EXPECT_EQ(+rec.InImage.SamplePerPixel, unsigned(c.recordBits / 8));
        EXPECT_EQ(+rec.InImage.ScanMode, unsigned(ni.OutImage.OutMode & 0x7F));
        const int outBpp = c.recordBits / 8;
        EXPECT_EQ(+rec.InImage.BytesPerLine, producedW * unsigned(outBpp));
        if (c.route == kContentCrop) {
            EXPECT_GT(producedW, 0u);
            EXPECT_GT(producedH, 0u);
        } else {
            EXPECT_EQ(producedW, unsigned(w));
            EXPECT_EQ(producedH, unsigned(h));
        }
        if (c.route == kStoredWhole) {
            EXPECT_EQ(stripHeight, h);
        }
        /* Its sizes replace the output size; zeros leave it. */
        EXPECT_EQ(+ni.OutImage.ImageWidth, c.reportW ? c.reportW : producedW);
        EXPECT_EQ(+ni.OutImage.ImageHeight, c.reportH ? c.reportH : producedH);
        /* The painted margins are in the delivered buffer, the middle untouched by the cleanup. */
        const size_t step = size_t(producedW) * outBpp;
        long painted = 0, middle = 0;
        for (uint32_t y = 0; y < producedH; ++y)
            for (uint32_t x = 0; x < producedW; ++x) {
                const uint8_t* p = out + y * step + x * outBpp;
                const bool margin = x < unsigned(kMargin) || x >= producedW - kMargin;
                const bool all = std::all_of(p, p + outBpp, [](uint8_t v) { return v == kPaint; });
                painted += margin && all;
                middle += !margin && all;
            }
        EXPECT_EQ(painted, long(2 * kMargin * producedH));
        EXPECT_EQ(middle, 0);
        if (c.route == kRawCopy && bpp == 1) {
            EXPECT_EQ(out[size_t(5) * step + 10], raw[size_t(5) * w + 10]);
        }
        FreeMemoryBlock(out);
    }
}

}  // namespace
