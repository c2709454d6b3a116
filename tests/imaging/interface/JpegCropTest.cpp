/* The JPEG cropping exports of the built libImvara.so: the calling protocol
 * (one-call crop, feeding in pieces, strip hand-out, resets), the side and
 * output choices, bad input, on A4 and on a 50-inch page. */
#include <turbojpeg.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "ImvaRecords.h"
#include "LoadedLibrary.h"
#include "TempDir.h"

namespace {

using Bytes = std::vector<uint8_t>;
using CropExFn = long (*)(const uint8_t*, uint8_t**, NIDATA*, LDOCUMENTINFO*, unsigned long*, long*, unsigned long,
                          long*);
using CropFn = long (*)(const uint8_t*, uint8_t**, NIDATA*, unsigned long*, long*, unsigned long, long*);
using CropContExFn = long (*)(const uint8_t*, uint8_t**, NIDATA*, LDOCUMENTINFO*, unsigned long*, long*,
                              unsigned long, const uint8_t*, unsigned long, long, long*);
using CropContFn = long (*)(const uint8_t*, uint8_t**, NIDATA*, unsigned long*, long*, unsigned long,
                            const uint8_t*, unsigned long, long, long*);

/* A private copy of the library, started, with its four cropping exports. */
class JpegCropLibrary : public ::testing::Test {
protected:
    // The library must be loaded before anything is looked up, and InitializeLib must succeed
    // before a cropping call is made. A fatal failure here keeps the test body from running.
    void SetUp() override {
        lib_ = std::make_unique<vexo_test::LoadedLibrary>(dir_.path());
        lib_->Load();
        ASSERT_EQ(lib_->Get<long (*)(const char*)>("InitializeLib")("test"), 0);
        cropEx = lib_->Get<CropExFn>("JpegCropEx");
        crop = lib_->Get<CropFn>("JpegCrop");
        contEx = lib_->Get<CropContExFn>("JpegCropContEx");
        cont = lib_->Get<CropContFn>("JpegCropCont");
        freeMemory = lib_->Get<long (*)(void*)>("FreeMemory");
        // Get merely records a failure for a missing name and goes on, so this check stops the
        // case before a null export could be called.
        ASSERT_TRUE(cropEx && crop && contEx && cont);
    }
    // Runs while lib_ still holds its handle, so the library is shut down before the destructor
    // closes it.
    void TearDown() override { lib_->Get<long (*)()>("TerminateLib")(); }

    /* Output calls until the page is complete; the strips delivered. */
    struct Strip {
        long msg = 0, status = 0, height = 0;
        // Stays 0 for raw strips; for JPEG strips it is the number of bytes in data.
        unsigned long size = 0;
        Bytes data;
    };
    /* Raw strips are ImageWidth x bytesPerPixel bytes a line. */
    std::vector<Strip> Output(NIDATA* ni, size_t bytesPerPixel) {
        // Repeats the call with no input, so that each round asks for the next finished strip. The
        // cap of 200 rounds ends the loop should the library keep announcing more.
        std::vector<Strip> strips;
        for (int i = 0; i < 200; ++i) {
            Strip s;
            uint8_t* out = nullptr;
            s.msg = crop(nullptr, &out, ni, &s.size, &s.status, 0, &s.height);
            if (out) {
                // A raw strip comes with size 0, so its length has to be worked out from the
                // cropped width: 600 pixels of one byte and 100 lines make 60000 bytes. Callers
                // expecting JPEG pass 0 for bytesPerPixel, so a strip without a size ends up empty
                // and fails their header check.
                const size_t raw = size_t(ni->OutImage.ImageWidth) * bytesPerPixel * size_t(s.height);
                s.data.assign(out, out + (s.size ? s.size : raw));
                // The buffer belongs to the library's allocator, so it goes back through the
                // library's own export once its bytes are copied.
                freeMemory(out);
            }
            strips.push_back(s);
            // Status -1036 announces a further strip. The strip is stored before this test, so
            // back() always holds the message and status that ended the loop, a failed call
            // included.
            if (s.msg < 0 || s.status != -1036) break;
        }
        return strips;
    }

    // Declared before lib_ so that it is destroyed after it: the handle is closed while the folder
    // with the copied library still exists.
    vexo_test::TempDir dir_;
    std::unique_ptr<vexo_test::LoadedLibrary> lib_;
    CropExFn cropEx = nullptr;
    CropFn crop = nullptr;
    CropContExFn contEx = nullptr;
    CropContFn cont = nullptr;
    long (*freeMemory)(void*) = nullptr;
};

// A repeatable test image, with values changing every 3 columns and every 2 lines, and channels 60
// apart so that swapped channels show. With x 6, y 4, channel 1 and seed 1 the value is 2 + 2 + 60
// + 17 = 81; sums past 255 wrap.
Bytes Pattern(int w, int h, int channels, int seed = 0) {
    Bytes p(size_t(w) * h * channels);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < channels; ++c)
                p[(size_t(y) * w + x) * channels + c] = uint8_t((x / 3 + y / 2 + c * 60 + seed * 17) & 0xFF);
    return p;
}

/* A document on a dark background: white paper with gray text-like bars. */
Bytes Document(int w, int h, int left, int top, int right, int bottom) {
    // Paper and bars use 235 and 90, so the value 20 marks backing alone. ShadedDocument depends
    // on that to find the pixels it may change.
    Bytes p(size_t(w) * h, 20);
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) p[size_t(y) * w + x] = ((y / 20) % 3 == 0 && (x / 9) % 4 != 0) ? 90 : 235;
    return p;
}

// Takes tightly packed rows, which the pitch of 0 tells TurboJPEG. Color is encoded 4:4:4, so
// chroma keeps its full resolution.
Bytes TjEncode(const Bytes& pixels, int w, int h, int channels, int dpi) {
    tjhandle tj = tjInitCompress();
    unsigned char* out = nullptr;
    unsigned long size = 0;
    EXPECT_EQ(tjCompress2(tj, pixels.data(), w, 0, h, channels == 1 ? TJPF_GRAY : TJPF_RGB, &out, &size,
                          channels == 1 ? TJSAMP_GRAY : TJSAMP_444, 90, 0),
              0);
    // With out null and size 0 TurboJPEG allocates the buffer itself, so the bytes are copied
    // before tjFree gives it back.
    Bytes jpeg(out, out + size);
    tjFree(out);
    tjDestroy(tj);
    /* JFIF density in dots per inch. */
    jpeg[13] = 1;
    // The density sits at fixed offsets because the JFIF segment directly follows the two-byte
    // start marker: unit at 13, horizontal at 14 and 15, vertical at 16 and 17, high byte first.
    // 300 dpi is stored as 1 and 44, since 256 + 44 = 300.
    jpeg[14] = uint8_t(dpi >> 8), jpeg[15] = uint8_t(dpi);
    jpeg[16] = uint8_t(dpi >> 8), jpeg[17] = uint8_t(dpi);
    return jpeg;
}

// Reads the header without decoding pixels. The subsampling and color space are dropped; the call
// merely needs somewhere to put them.
bool TjSize(const Bytes& jpeg, int* w, int* h) {
    tjhandle tj = tjInitDecompress();
    int sub = 0, cs = 0;
    const bool ok = tjDecompressHeader3(tj, jpeg.data(), jpeg.size(), w, h, &sub, &cs) == 0;
    tjDestroy(tj);
    return ok;
}

// Builds a record for a page that holds no slot yet, since zeroing leaves InternalUse at 0.
// ScanType 1 and page 1 are the defaults that the side cases overwrite.
NIDATA Page(uint8_t scanMode, int bits, int w, int h, int dpi) {
    NIDATA ni{};
    ni.InImage.ScanType = 1;
    ni.InImage.ScanMode = scanMode;
    ni.InImage.BitsPerPixel = uint8_t(bits);
    ni.InImage.SamplePerPixel = uint8_t(bits / 8);
    ni.InImage.Pixel = uint32_t(w);
    ni.InImage.Line = uint32_t(h);
    // Lines have no padding: 1654 pixels of 24 bits take 4962 bytes. Buffers passed with this
    // record must be packed the same way.
    ni.InImage.BytesPerLine = uint32_t(w * bits / 8);
    ni.InImage.XRes = ni.InImage.YRes = uint16_t(dpi);
    ni.InImage.CurPages = 1;
    // Clears the JPEG bit, so scan mode 0x82 gives output mode 0x02. Cases that want another
    // output mode overwrite this field afterwards.
    ni.OutImage.OutMode = scanMode & 0x7F;
    return ni;
}

TEST_F(JpegCropLibrary, OneCallDeliversTheWholeA4PageAndReleasesTheSlot) {
    const int w = 1654, h = 2339; /* A4 at 200 dpi */
    const Bytes page = Pattern(w, h, 3);
    NIDATA ni = Page(4, 24, w, h, 200);
    ni.OutImage.OutMode = 0x84; /* no JPEG compression asked: the JPEG bit goes */
    uint8_t* out = nullptr;
    // Size and status start at values the call must overwrite, so the zeros checked below can't be
    // left over from here.
    unsigned long size = 7;
    long status = 1, height = 0;
    ASSERT_EQ(crop(page.data(), &out, &ni, &size, &status, 0, &height), 0);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(height, h);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(+ni.OutImage.OutMode, 0x04);
    // InternalUse back at 0 means the page no longer holds a slot. The unary plus promotes the
    // byte to int, so a failure prints a number instead of a character.
    EXPECT_EQ(+ni.OutImage.InternalUse, 0);
    ASSERT_TRUE(out);
    EXPECT_TRUE(std::equal(page.begin(), page.end(), out));
    freeMemory(out);
    /* A call with neither buffer changes nothing. */
    out = nullptr;
    // The address of out is passed, so this counts as a request for output even though out itself
    // is null. The page gave up its slot above and nothing is waiting for it, hence -4003.
    EXPECT_EQ(crop(nullptr, &out, &ni, &size, &status, 0, &height), -4003);
    EXPECT_EQ(crop(nullptr, nullptr, &ni, &size, &status, 0, &height), 0);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(+ni.OutImage.InternalUse, 0);
}

TEST_F(JpegCropLibrary, PiecesComeBackAsStripsUntilStatusZero) {
    const int w = 400;
    const int heights[] = {64, 128, 192}; /* each taller than the one before: three stored images */
    // Line is left at 0, so the heights of 64, 128 and 192 expected below have to come from the
    // JPEG data itself.
    NIDATA ni = Page(0x82, 8, w, 0, 300);
    ni.OutImage.OutMode = 0x2082; /* compact: stored JPEG goes out unchanged */
    ni.OutImage.Gray.Compression = 2;
    std::vector<Bytes> strips;
    for (int h : heights) {
        // The height doubles as the seed, which shifts the gray values by 64, 128 and 192, so the
        // three strips differ in content as well as in size.
        strips.push_back(TjEncode(Pattern(w, h, 1, h), w, h, 1, 300));
        long status = 1;
        ASSERT_EQ(cropEx(strips.back().data(), nullptr, &ni, nullptr, nullptr, &status, strips.back().size(), nullptr),
                  0);
        EXPECT_EQ(status, 0);
        // With no output pointer the page stays open between calls, and the nonzero id in the
        // record ties the next piece to it. The same record must therefore be passed each time.
        EXPECT_NE(+ni.OutImage.InternalUse, 0);
    }
    const std::vector<Strip> out = Output(&ni, 0);
    ASSERT_EQ(out.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(out[i].msg, 0);
        // The first two strips announce another one; the third ends the page with 0.
        EXPECT_EQ(out[i].status, i < 2 ? -1036 : 0);
        EXPECT_EQ(out[i].height, heights[i]);
        int sw = 0, sh = 0;
        ASSERT_TRUE(TjSize(out[i].data, &sw, &sh));
        EXPECT_EQ(sw, w);
        EXPECT_EQ(sh, heights[i]);
    }
    EXPECT_EQ(+ni.OutImage.InternalUse, 0);
}

TEST_F(JpegCropLibrary, CropsA50InchPageByContent) {
    const int w = 800, h = 50 * 200; /* 50 inches at 200 dpi */
    const Bytes page = Document(w, h, 100, 300, 700, h - 400);
    const Bytes jpeg = TjEncode(page, w, h, 1, 200);
    for (bool pieces : {false, true}) {
        NIDATA ni = Page(0x82, 8, w, h, 200);
        ni.OutImage.Gray.Compression = 2;
        ni.OutImage.AutoCrop = 0x01;
        LDOCUMENTINFO doc{};
        // Preset to a value other than 0, so the check at the end shows that the call wrote the
        // angle.
        doc.fSkewedAngle = 3;
        std::vector<Strip> strips;
        if (!pieces) {
            Strip s;
            uint8_t* out = nullptr;
            s.msg = cropEx(jpeg.data(), &out, &ni, &doc, &s.size, &s.status, jpeg.size(), &s.height);
            if (out) s.data.assign(out, out + s.size), freeMemory(out);
            strips.push_back(s);
        } else {
            /* Fed as raw strips, kept compressed once past 32 inches. */
            NIDATA raw = Page(0x02, 8, w, 500, 200);
            raw.OutImage.AutoCrop = 0x01;
            // Twenty strips of 500 lines each; one byte per pixel makes y * w the offset of a
            // strip's first line.
            for (int y = 0; y < h; y += 500) {
                long status = 1;
                ASSERT_EQ(crop(page.data() + size_t(y) * w, nullptr, &raw, nullptr, &status, 0, nullptr), 0) << y;
            }
            strips = Output(&raw, 1);
            // The crop width and slot id were written to raw, so it is copied for the checks
            // shared by both ways of feeding.
            ni = raw;
        }
        ASSERT_FALSE(strips.empty());
        EXPECT_EQ(strips.back().msg, 0) << pieces;
        // Either value may close the page. Output repeats on -1036 alone, so it stops at both.
        EXPECT_TRUE(strips.back().status == 0 || strips.back().status == -1035) << strips.back().status;
        long lines = 0;
        for (const Strip& s : strips) lines += s.height;
        EXPECT_NEAR(lines, h - 700, 40) << pieces;
        EXPECT_NEAR(double(ni.OutImage.ImageWidth), 600, 40) << pieces;
        // The strips of the other run are raw pixels and carry no header to read.
        if (!pieces) {
            int sw = 0, sh = 0;
            ASSERT_TRUE(TjSize(strips[0].data, &sw, &sh));
            EXPECT_EQ(sh, strips[0].height);
            EXPECT_EQ(doc.fSkewedAngle, 0);
        }
        EXPECT_EQ(+ni.OutImage.InternalUse, 0);
    }
}

/* A dark backing with a sensor's column shading and noise, a light document on it. */
Bytes ShadedDocument(int w, int h, int left, int top, int right, int bottom) {
    Bytes p = Document(w, h, left, top, right, bottom);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Changes pixels of exactly 20 and leaves the paper alone. Shading adds 0 to 6 from
            // left to right and noise 0 to 4, so the backing stays between 20 and 30, far below
            // the bars' 90. At x 620 of 1240 and y 0 the result is 20 + 3 + 0 = 23.
            uint8_t& v = p[size_t(y) * w + x];
            if (v == 20) v = uint8_t(20 + (x * 7 / w) + ((x * 31 + y * 17) % 5));
        }
    return p;
}

TEST_F(JpegCropLibrary, PixelCropCutsTheDocumentOutThroughTheCropDeskewEngine) {
    const int w = 1240, h = 1754; /* A4 at 150 dpi */
    const Bytes jpeg = TjEncode(ShadedDocument(w, h, 100, 100, 1100, 1600), w, h, 1, 150);
    /* the crop-deskew engine alone, and the carrier-sheet engine on a page without a sheet */
    for (uint8_t route : {uint8_t(0x11), uint8_t(0x01)}) {
        // A fresh record for each route, because the call writes its results into it.
        NIDATA ni = Page(0x82, 8, w, h, 150);
        ni.OutImage.AutoCrop = route;
        uint8_t* out = nullptr;
        unsigned long size = 0;
        long status = 0, height = 0;
        ASSERT_EQ(crop(jpeg.data(), &out, &ni, &size, &status, jpeg.size(), &height), 0) << status;
        // The paper is 1000 by 1500. The range of 988 to 1000 lets the engine trim up to 12 pixels
        // of paper but fails if the result is wider than the paper; the height is held to 1488 to
        // 1500 likewise.
        EXPECT_NEAR(double(ni.OutImage.ImageWidth), 1000 - 6, 6) << int(route);
        EXPECT_NEAR(double(ni.OutImage.ImageHeight), 1500 - 6, 6) << int(route);
        EXPECT_EQ(+ni.OutImage.InternalUse, 0);
        if (out) freeMemory(out);
    }
}

TEST_F(JpegCropLibrary, RefusesBadRecordsAndReleasesTheSlot) {
    const Bytes page = Pattern(64, 64, 1);
    struct Case {
        const char* name;
        uint16_t x, y;
        uint8_t scanType, autoCrop;
    } cases[] = {{"x of 8", 8, 0, 1, 0}, {"y of 1", 0, 1, 1, 0}, {"multiple documents without a side", 0, 0, 0, 0x80},
                 {"multiple documents, ScanType 4", 0, 0, 4, 0x80}};
    for (const Case& c : cases) {
        NIDATA ni = Page(0x02, 8, 64, 64, 300);
        long status = 0;
        // A valid piece comes first so that the page holds a slot. Otherwise the zero id after the
        // refusal would prove nothing.
        ASSERT_EQ(crop(page.data(), nullptr, &ni, nullptr, &status, 0, nullptr), 0);
        ASSERT_NE(+ni.OutImage.InternalUse, 0);
        // The record is changed between two pieces of one page, so the check has to happen on each
        // feeding call, not just when the page is opened.
        ni.InImage.x = c.x;
        ni.InImage.y = c.y;
        ni.InImage.ScanType = c.scanType;
        ni.OutImage.AutoCrop = c.autoCrop;
        EXPECT_EQ(crop(page.data(), nullptr, &ni, nullptr, &status, 0, nullptr), -4002) << c.name;
        EXPECT_EQ(status, -1007) << c.name;
        EXPECT_EQ(+ni.OutImage.InternalUse, 0) << c.name;
    }
}

/* The library logging its trace, where the side handed to the engine shows. */
class JpegCropSides : public JpegCropLibrary {
protected:
    // The settings file has to be in the library's folder before the base class runs
    // InitializeLib, or no trace would be written for the cases to read.
    void SetUp() override {
        vexo_test::WriteFile(dir_.file("Imvara.ini"), "[Imvara]\nDEBUGLEVEL=3\nDEBUGPATH=" + dir_.file("logs") + "\n");
        JpegCropLibrary::SetUp();
    }
    std::string Log() const { return vexo_test::ReadFile(dir_.file("logs/DebugLog.Log")); }
};

TEST_F(JpegCropSides, TheSideComesFromTheScanTypeAndOnAlternatingPathsFromThePage) {
    const Bytes page = Pattern(32, 16, 1);
    // ScanType 1 gives the front and 3 the rear whatever the page number. ScanType 2 alternates:
    // pages 1 and 3 are fronts, 2 and 4 rears. The other values tried, 0, 4 and 0xFF, give the
    // front.
    const struct {
        uint8_t scanType;
        uint16_t curPages;
        int rear;
    } cases[] = {{1, 1, 0}, {1, 2, 0}, {3, 1, 1}, {3, 2, 1}, {2, 1, 0}, {2, 2, 1},
                 {2, 3, 0}, {2, 4, 1}, {0, 2, 0}, {4, 2, 0}, {0xFF, 1, 0}};
    for (const auto& c : cases) {
        NIDATA ni = Page(0x02, 8, 32, 16, 300);
        ni.InImage.ScanType = c.scanType;
        ni.InImage.CurPages = c.curPages;
        // The log grows across the cases, so its length is noted and the search covers just what
        // this call added.
        const size_t before = Log().size();
        long status = 0;
        ASSERT_EQ(crop(page.data(), nullptr, &ni, nullptr, &status, 0, nullptr), 0);
        const std::string added = Log().substr(before);
        const size_t at = added.find("lIsRearSide=");
        ASSERT_NE(at, std::string::npos);
        // The name with its equals sign is 12 characters, so 14 takes in one digit and the comma.
        // The comma makes sure the digit is the whole value.
        EXPECT_EQ(added.substr(at, 14), "lIsRearSide=" + std::to_string(c.rear) + ",")
            << "ScanType " << int(c.scanType) << ", page " << c.curPages;
        // Drops the page and frees its slot. There are 11 cases and 8 slots, so without this the
        // ninth case would be refused.
        ASSERT_EQ(crop(nullptr, nullptr, &ni, nullptr, &status, 0, nullptr), 0);
    }
}

TEST_F(JpegCropLibrary, EightPagesInFlightThenBusyUntilResetAll) {
    const Bytes page = Pattern(32, 16, 1);
    NIDATA pages[9];
    for (int i = 0; i < 9; ++i) {
        pages[i] = Page(0x02, 8, 32, 16, 300);
        long status = 0;
        const long msg = cont(page.data(), nullptr, &pages[i], nullptr, &status, 0, nullptr, 0, 0, nullptr);
        // Ids are handed out from 1 in order, which leaves 0 free to mean that a page holds none.
        // The ninth page finds all eight taken.
        if (i < 8) {
            EXPECT_EQ(msg, 0);
            EXPECT_EQ(+pages[i].OutImage.InternalUse, i + 1);
        } else {
            EXPECT_EQ(msg, -4000);
            EXPECT_EQ(status, -1015);
        }
    }
    /* A page that holds a byte above the ids finds none free either: the
     * engine keeps the byte, and the page is refused as one of a bad id. */
    NIDATA stale = Page(0x02, 8, 32, 16, 300);
    stale.OutImage.InternalUse = 9;
    long status = 0;
    EXPECT_EQ(crop(page.data(), nullptr, &stale, nullptr, &status, 0, nullptr), -4000);
    EXPECT_EQ(status, -1015);
    EXPECT_EQ(+stale.OutImage.InternalUse, 9);
    status = 1;
    // Without a record there is no single page to reset, so the call releases every slot at once.
    EXPECT_EQ(cropEx(nullptr, nullptr, nullptr, nullptr, nullptr, &status, 0, nullptr), 0);
    EXPECT_EQ(status, 0);
    // Starts the ninth page afresh, without an id. It then receives 1, which shows that the first
    // slot is free again.
    pages[8].OutImage.InternalUse = 0;
    EXPECT_EQ(cont(page.data(), nullptr, &pages[8], nullptr, &status, 0, nullptr, 0, 0, nullptr), 0);
    EXPECT_EQ(+pages[8].OutImage.InternalUse, 1);
}

TEST_F(JpegCropLibrary, TakesTheDepthOfAJpegInputFromItsHeader) {
    const int w = 120, h = 90;
    const Bytes jpeg = TjEncode(Pattern(w, h, 3), w, h, 3, 300);
    // Depth, width and height are all 0 here, so the 24 bits and 90 lines checked below can't have
    // come from the caller.
    NIDATA ni = Page(0x84, 0, 0, 0, 300);
    ni.OutImage.Color.Compression = 2;
    ni.OutImage.OutMode = 0x2084; /* compact: the stream may go out as it is */
    uint8_t* out = nullptr;
    unsigned long size = 0;
    long status = 1, height = 0;
    ASSERT_EQ(contEx(jpeg.data(), &out, &ni, nullptr, &size, &status, jpeg.size(), nullptr, 0, 0, &height), 0);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(+ni.InImage.BitsPerPixel, 24);
    EXPECT_EQ(height, h);
    // Fatal on a mismatch, because the comparison after it reads jpeg.size() bytes from out.
    ASSERT_EQ(size, jpeg.size());
    EXPECT_TRUE(std::equal(jpeg.begin(), jpeg.end(), out));
    freeMemory(out);
}

TEST_F(JpegCropLibrary, ContinuousFormFeedsAndDeliversWithRequestInput) {
    const int w = 200, h = 100;
    const Bytes page = Pattern(w, h, 3);
    NIDATA ni = Page(0x04, 24, w, h, 300);
    ni.InImage.ScanType = 2;
    ni.InImage.CurPages = 2; /* even page of an alternating path: rear side */
    const Bytes head = Pattern(w, 8, 3, 1);
    long status = 1;
    // Feeds the first copy of the page and asks for no output, so the page stays open.
    ASSERT_EQ(contEx(page.data(), nullptr, &ni, nullptr, nullptr, &status, 0, head.data(), 0, 8, nullptr), 0);
    ASSERT_NE(+ni.OutImage.InternalUse, 0);
    uint8_t* out = nullptr;
    long height = 0;
    // Feeds the page a second time and collects in the same call: 100 lines from each feed make
    // 200. The 8 lines in head are passed both times but add nothing to the height.
    ASSERT_EQ(contEx(page.data(), &out, &ni, nullptr, nullptr, &status, 0, head.data(), 0, 8, &height), 0);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(height, 2 * h);
    ASSERT_TRUE(out);
    EXPECT_TRUE(std::equal(page.begin(), page.end(), out));
    // The second copy starts right after the first, 200 * 100 * 3 = 60000 bytes in.
    EXPECT_TRUE(std::equal(page.begin(), page.end(), out + page.size()));
    freeMemory(out);
    EXPECT_EQ(+ni.OutImage.InternalUse, 0);
}

}  // namespace
