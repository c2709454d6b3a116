/* The JPEG crop engine through imva_jpg: slots, joining and storing strips,
 * the whole-image crop routes and the stored-page hand-out. The library's
 * coder and crop-deskew services are stood in for here: the coder by the
 * codec's own front, the crop-deskew cores by a fake that cuts a border. */
#include <turbojpeg.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "FrontSupport.h"
#include "ReferenceDecoder.h"
#include "core/ImvaFrame.h"
#include "core/ImvaMemory.h"
#include "JPG/JPG.h"
#include "CropServicesSupport.h"
#include "TempDir.h"

using namespace imva;
using Bytes = std::vector<uint8_t>;

namespace {

/* ---- services ---- */

using cropservices::OwnDecoder;
using cropservices::OwnEncoder;

/* What the fake crop-deskew cores saw. */
struct CoreLog {
    // Counts the crop core and the continuous input side alike, so a continuous page that runs
    // both raises it by two.
    int calls = 0;
    long line = 0, bytesPerLine = 0;
    uint8_t scanMode = 0, internalUse = 0;
    // A copy of the first row handed over, which tells a test at which row of its page the core
    // was started.
    std::vector<uint8_t> firstLine;
    // -1 means the continuous output side never ran, 0 that it ran without a head, and a larger
    // value is the number of head lines it was given.
    long headLines = -1;
    long requestLines = 0; /* what the continuous input side asks for */
} g_core;

// Both sides count, so a 96 x 64 page comes back as 92 x 60. A test page has to be larger than 4
// pixels each way, or the fake computes a size of zero or less.
constexpr int kCut = 2; /* border the fake crop removes on each side */

/* Cuts kCut pixels off every side; writes the angle 1.5 and spoils InternalUse. */
long FakeDeskewCrop(const uint8_t* src, uint8_t** des, NIDATA* ni, LDOCUMENTINFO* info, long* status) {
    // A reference, so what is logged below is the page description exactly as the engine passed it
    // in.
    auto& in = ni->InImage;
    ++g_core.calls;
    g_core.line = in.Line;
    g_core.bytesPerLine = in.BytesPerLine;
    g_core.scanMode = in.ScanMode;
    // Has to be read before this function overwrites the same field with 77 further down.
    g_core.internalUse = ni->OutImage.InternalUse;
    g_core.firstLine.assign(src, src + in.BytesPerLine);
    // The fields are widened to signed long before the border is taken off, which keeps the
    // subtraction out of unsigned arithmetic.
    const long bpp = in.BitsPerPixel / 8, w = long(in.Pixel) - 2 * kCut, h = long(in.Line) - 2 * kCut;
    // A buffer supplied by the caller is written to directly. One is allocated only for a null
    // pointer, and it comes from the library's allocator because the tests release results with
    // FreeMemoryBlock.
    if (!*des) *des = static_cast<uint8_t*>(AllocateMemory(nullptr, uint32_t(w * h * bpp), 0));
    // Output row y comes from source row y + 2, starting 2 pixels in. Source rows are BytesPerLine
    // apart while output rows are packed: 92 RGB pixels take 276 bytes.
    for (long y = 0; y < h; ++y) memcpy(*des + y * w * bpp, src + (y + kCut) * in.BytesPerLine + kCut * bpp, w * bpp);
    ni->OutImage.ImageWidth = uint32_t(w);
    ni->OutImage.ImageHeight = uint32_t(h);
    // 77 lies outside the slot ids 1 to 8, so a test that finds its own id here afterwards knows
    // the engine put it back.
    ni->OutImage.InternalUse = 77;
    // The continuous output side passes no document info, hence the test for null.
    if (info) info->fSkewedAngle = 1.5f;
    *status = 0;
    return 0;
}

// The input side of a continuous scan: it logs the page and answers how many lines it wants from
// the next one. It produces no pixels and leaves the output pointer as it was.
long FakeDeskewCropCont(const uint8_t* src, uint8_t** des, NIDATA* ni, LDOCUMENTINFO* info, long* status,
                        long* requested) {
    *requested = g_core.requestLines;
    // Line and first row are logged here as well, so a test can still check them when the output
    // side does not run afterwards.
    ++g_core.calls;
    g_core.line = ni->InImage.Line;
    g_core.firstLine.assign(src, src + ni->InImage.BytesPerLine);
    (void)des, (void)info;
    *status = 0;
    return 0;
}

// The output side of a continuous scan. It notes the head lines and then crops like the plain
// core, which logs the page again and overwrites what the input side had noted.
long FakeContImage(const uint8_t* src, uint8_t** des, NIDATA* ni, const uint8_t* head, long* status, long lines) {
    // Without a head the line count is recorded as 0 whatever was passed, which keeps it apart
    // from the initial -1.
    g_core.headLines = head ? lines : 0;
    return FakeDeskewCrop(src, des, ni, nullptr, status);
}

// The members are filled by position: encoder, decoder, plain crop, continuous input side,
// continuous output side, and a last one that stays null. Tests that need a failing service copy
// this set and replace one member.
JpgCropServices OwnServices() { return {OwnEncoder, OwnDecoder, FakeDeskewCrop, FakeDeskewCropCont, FakeContImage, nullptr}; }

/* ---- images and streams ---- */

/* A w x h image of `channels` bytes per pixel with content in every row. */
Bytes Pattern(int w, int h, int channels, int seed = 0) {
    // The cast comes first so that the whole product is computed in size_t.
    Bytes p(size_t(w) * h * channels);
    // Sample x = 10, y = 7, c = 1, seed = 2 is 30 + 35 + 70 + 62 + 10 = 207. Channels lie 70 apart
    // and seeds 31 apart, so swapped channels or strips in the wrong order give different pixels.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < channels; ++c)
                p[(size_t(y) * w + x) * channels + c] = uint8_t((x * 3 + y * 5 + c * 70 + seed * 31 + (x * y) / 7) & 0xFF);
    return p;
}

// Three-channel buffers hold red first, the order that the layout checks compare against.
int PixelFormat(int channels) { return channels == 1 ? TJPF_GRAY : TJPF_RGB; }

/* A TurboJPEG stream at 300 dpi. */
Bytes TjEncode(const Bytes& pixels, int w, int h, int channels, int subsamp = TJSAMP_444, int quality = 90) {
    // With a null output pointer and size 0, TurboJPEG allocates the buffer itself, which is why
    // tjFree has to release it.
    tjhandle tj = tjInitCompress();
    unsigned char* out = nullptr;
    unsigned long size = 0;
    // Pitch 0 means packed rows. For one channel the caller's subsampling is ignored, since gray
    // pixels need TJSAMP_GRAY here.
    EXPECT_EQ(tjCompress2(tj, pixels.data(), w, 0, h, PixelFormat(channels), &out, &size,
                          channels == 1 ? TJSAMP_GRAY : subsamp, quality, 0),
              0);
    Bytes jpeg(out, out + size);
    tjFree(out);
    tjDestroy(tj);
    // Unit 1 is dots per inch in the JFIF header. The resolution matters because page length in
    // inches decides which route the engine takes.
    return fronttest::WithDensity(jpeg, 1, 300, 300);
}

// ok starts out false, so an image whose header or data could not be read counts as failed without
// further work.
struct Image {
    bool ok = false;
    int w = 0, h = 0;
    Bytes pixels;
};

/* TurboJPEG decode; a warning counts as a failure. */
Image TjDecode(const uint8_t* jpeg, size_t size, int channels) {
    Image im;
    tjhandle tj = tjInitDecompress();
    int sub = 0, cs = 0;
    // If the header cannot be read, the pixels stay empty and ok stays false; the handle is
    // destroyed on both paths.
    if (tjDecompressHeader3(tj, jpeg, size, &im.w, &im.h, &sub, &cs) == 0) {
        im.pixels.resize(size_t(im.w) * im.h * channels);
        // Fast upsampling builds chroma from its own row alone. The smooth kind also looks at
        // neighbouring rows, so rows next to a strip join could differ between a joined 4:2:0
        // stream and its strips decoded one by one.
        im.ok = tjDecompress2(tj, jpeg, size, im.pixels.data(), im.w, 0, im.h, PixelFormat(channels),
                              TJFLAG_STOPONWARNING | TJFLAG_FASTUPSAMPLE) == 0;
    }
    tjDestroy(tj);
    return im;
}

/* djpeg's complaints about a stream (empty when it decodes cleanly). */
std::string DjpegWarnings(const uint8_t* jpeg, size_t size) {
    vexo_test::TempDir dir;
    const std::string file = dir.file("in.jpg");
    vexo_test::WriteFile(file, std::string(reinterpret_cast<const char*>(jpeg), size));
    int status = 0;
    // The picture goes to /dev/null and stderr is merged into stdout, so the captured text holds
    // nothing but messages.
    const std::string out = vexo_test::RunCommand("djpeg -outfile /dev/null '" + file + "' 2>&1", &status);
    // A non-zero exit always gives a non-empty text, even if djpeg printed nothing, so comparing
    // with "" catches silent failures too.
    return status == 0 ? out : "exit " + std::to_string(status) + ": " + out;
}

/* cjpeg stream with a restart marker after every MCU row. */
Bytes CjpegWithRestarts(const Bytes& gray, int w, int h) {
    vexo_test::TempDir dir;
    // A binary PGM header; with a maximum of 255 each sample is one byte, so the gray buffer can
    // follow as it is.
    std::string pgm = "P5\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
    pgm.append(reinterpret_cast<const char*>(gray.data()), gray.size());
    vexo_test::WriteFile(dir.file("in.pgm"), pgm);
    // The unit of -restart without a suffix is MCU rows. 48 gray lines make 6 rows of 8 lines and
    // so 5 markers, which the caller's check for more than 4 relies on.
    vexo_test::RunCommand("cjpeg -restart 1 -outfile '" + dir.file("out.jpg") + "' '" + dir.file("in.pgm") + "'");
    const std::string s = vexo_test::ReadFile(dir.file("out.jpg"));
    return fronttest::WithDensity(Bytes(s.begin(), s.end()), 1, 300, 300);
}

// Collects the second byte of each FF D0 to FF D7 pair in stream order. Inside the coded data a
// plain FF is followed by a stuffed 00, so such a pair there is a real restart marker.
std::vector<uint8_t> RestartMarkers(const uint8_t* p, size_t size) {
    std::vector<uint8_t> codes;
    // Written as i + 1 < size so that a size of 0 ends the loop at once; size - 1 would wrap
    // around.
    for (size_t i = 0; i + 1 < size; ++i)
        if (p[i] == 0xFF && (p[i + 1] & 0xF8) == 0xD0) codes.push_back(p[i + 1]);
    return codes;
}

// The layout arguments stay 0 for JPEG: the slot's width and height come from the stream. The id
// goes in by pointer because a refused strip sets it back to 0.
long FeedJpeg(uint8_t* id, const Bytes& jpeg, long* status, long compact = 0, long jpegOut = 0) {
    return jpgImvaSetInput(id, 0, 1, 0, compact, jpegOut, 0, jpeg.data(), jpeg.size(), 0, 0, 0, 0, 0, 0, 0, status);
}

// The data size is passed as 0, so the extent follows from step and line count. Only the vertical
// resolution can be varied, since it turns lines into inches.
long FeedRaw(uint8_t* id, const Bytes& raw, long bits, long w, long h, long step, long* status, long compact = 0,
             long yRes = 300) {
    return jpgImvaSetInput(id, 0, 0, 0, compact, 0, 0, raw.data(), 0, bits, bits == 8 ? 0 : 1, w, h, step, 300, yRes,
                           status);
}

// Counts by walking the list, independently of the slot's own nImageStripNum, so a test can
// compare the two.
int ImageCount(uint8_t id) {
    int n = 0;
    for (JpgImage* i = jpgCrop[id].pFirst; i; i = i->pNext) ++n;
    return n;
}

// Index 0 is the first image; an index past the end gives null.
JpgImage* ImageAt(uint8_t id, int index) {
    JpgImage* i = jpgCrop[id].pFirst;
    while (i && index--) i = i->pNext;
    return i;
}

/* Decoded rows of every stored image, stacked. */
Image StackedStore(uint8_t id, int channels) {
    Image all;
    // Starts as true and is lowered by any image that fails. An empty slot therefore gives ok with
    // 0 lines, so tests that expect content check the height too.
    all.ok = true;
    for (JpgImage* i = jpgCrop[id].pFirst; i; i = i->pNext) {
        const Image part = TjDecode(i->pMemory, size_t(i->nImageSize), channels);
        all.ok = all.ok && part.ok;
        // The width of the last image wins, while heights add up, so the pixels form one page when
        // all images share a width.
        all.w = part.w;
        all.h += part.h;
        all.pixels.insert(all.pixels.end(), part.pixels.begin(), part.pixels.end());
    }
    return all;
}

// A zeroed page description with the given layout. Samples per pixel follow from the bits: 24
// gives 3 and 8 gives 1.
NIDATA RawPage(long bits, long w, long h, long step, uint8_t scanMode, uint16_t outMode) {
    NIDATA ni{};
    ni.InImage.ScanType = 1;
    ni.InImage.ScanMode = scanMode;
    ni.InImage.BitsPerPixel = uint8_t(bits);
    ni.InImage.SamplePerPixel = uint8_t(bits / 8);
    ni.InImage.Pixel = uint32_t(w);
    ni.InImage.Line = uint32_t(h);
    ni.InImage.BytesPerLine = uint32_t(step);
    ni.InImage.XRes = ni.InImage.YRes = 300;
    ni.OutImage.OutMode = outMode;
    return ni;
}

// A JPEG page differs by bit 0x80 in the scan mode. Width, height and line length stay 0, as the
// engine has to read them from the stream.
NIDATA JpegPage(uint8_t scanMode, uint16_t outMode) {
    NIDATA ni = RawPage(0, 0, 0, 0, uint8_t(scanMode | 0x80), outMode);
    return ni;
}

// Slots, services and skip counts are globals of the library, so the fixture clears them before
// and after each test; otherwise one test's slots or fakes would reach the next.
class CropEngine : public ::testing::Test {
protected:
    void SetUp() override {
        jpgReset(nullptr, 1); /* as the library's start does */
        jpgImvaReset(nullptr, 1);
        // Continuous scans leave the lines to skip here for the following page, so a leftover
        // count would shorten the first page of another test.
        memset(lContSkipLines, 0, sizeof lContSkipLines);
        jpgImvaSetServices(OwnServices());
        // Puts headLines back to -1 and calls to 0, the values that tests read as "the core did
        // not run".
        g_core = CoreLog{};
    }
    // The slots are released first, and the services are taken away last.
    void TearDown() override {
        jpgImvaReset(nullptr, 1);
        jpgReset(nullptr, 1);
        jpgImvaSetServices({});
    }
    // Status starts at 1 so that the check for 0 proves the call wrote it. The id starts at 0,
    // which asks for a new slot without giving one up.
    uint8_t Assign() {
        uint8_t id = 0;
        long status = 1;
        EXPECT_EQ(jpgImvaAssignedImageId(&id, &status), 0);
        EXPECT_EQ(status, 0);
        return id;
    }
};

/* ---- slots ---- */

using CropEngineSlots = CropEngine;

/* With every id held, a caller's byte of 0 is answered busy; a byte above
 * the ids ends the search with no error and keeps its value. */
TEST_F(CropEngineSlots, HandsOutLowestFreeIdsAndReportsBusyWhenAllAreHeld) {
    uint8_t ids[8];
    // The ids are 1-based: the first call gives 1 and the eighth gives 8.
    for (int i = 0; i < 8; ++i) EXPECT_EQ(ids[i] = Assign(), i + 1);
    const struct {
        uint8_t start;
        long msg, status;
    } cases[] = {{0, -4000, -1015}, {9, 0, 0}, {200, 0, 0}};
    for (const auto& c : cases) {
        uint8_t id = c.start;
        long status = 1;
        EXPECT_EQ(jpgImvaAssignedImageId(&id, &status), c.msg) << int(c.start);
        EXPECT_EQ(status, c.status) << int(c.start);
        EXPECT_EQ(id, c.start);
        // A failed or abandoned search must not release a slot, so all eight are still marked as
        // held.
        for (int held = 1; held <= 8; ++held) EXPECT_EQ(pnImvaJpegId[held], 1) << int(c.start);
    }
    // A second argument of 0 frees this one slot and clears the caller's byte. The gap at 3 is
    // then the lowest free id, although 4 to 8 are still held.
    jpgImvaReset(&ids[2], 0);
    EXPECT_EQ(ids[2], 0);
    EXPECT_EQ(Assign(), 3);
    // With 1 as the second argument every slot goes, not just the 5 passed in, so the next id
    // handed out is 1 again.
    uint8_t held = 5;
    jpgImvaReset(&held, 1);
    EXPECT_EQ(held, 0);
    for (int id = 0; id <= 8; ++id) EXPECT_EQ(pnImvaJpegId[id], 0);
    EXPECT_EQ(Assign(), 1);
    long status = 0;
    EXPECT_EQ(jpgImvaAssignedImageId(nullptr, &status), -4007);
    EXPECT_EQ(status, -1013);
}

// The byte passed in still names a held slot. That slot is emptied first and is then the lowest
// free one, so the same id comes back without its image.
TEST_F(CropEngineSlots, AssigningFreesTheSlotTheCallerHeld) {
    uint8_t id = Assign();
    long status = 0;
    ASSERT_EQ(FeedJpeg(&id, TjEncode(Pattern(64, 32, 1), 64, 32, 1), &status), 0);
    ASSERT_EQ(jpgCrop[id].nImageStripNum, 1);
    const uint8_t before = id;
    EXPECT_EQ(jpgImvaAssignedImageId(&id, &status), 0);
    EXPECT_EQ(id, before);
    EXPECT_EQ(jpgCrop[id].pFirst, nullptr);
    EXPECT_EQ(jpgCrop[id].nImageHeight, 0);
}

TEST_F(CropEngineSlots, CreatesLinksAndResizesStoredImages) {
    const uint8_t id = Assign();
    // Id 9 lies past the last slot and a size of 0 leaves nothing to allocate; both give null and
    // link nothing.
    EXPECT_EQ(jpgImvaCreateImage(9, 10, nullptr), nullptr);
    EXPECT_EQ(jpgImvaCreateImage(id, 0, nullptr), nullptr);
    // The third argument is the image to insert before, and null appends. Creating a, then b, then
    // head before a leaves the list as head, a, b.
    JpgImage* a = jpgImvaCreateImage(id, 100, nullptr);
    JpgImage* b = jpgImvaCreateImage(id, 100, nullptr);
    JpgImage* head = jpgImvaCreateImage(id, 100, a);
    ASSERT_TRUE(a && b && head);
    EXPECT_EQ(jpgCrop[id].pFirst, head);
    EXPECT_EQ(head->pNext, a);
    EXPECT_EQ(a->pNext, b);
    EXPECT_EQ(a->nMemorySize, 100);

    // 60 of the 100 bytes are in use, which leaves room for exactly 40 more. The AB fill shows
    // whether the contents survive each move.
    memset(a->pMemory, 0xAB, 60);
    a->nImageSize = 60;
    /* Room for exactly the bytes asked keeps the buffer; one byte more, or
     * a trim (0), moves the contents to a new one (allocated before the old
     * one is freed, so its address differs). */
    struct Case {
        int add, result, memorySize;
        bool sameBuffer;
    } cases[] = {{40, 1, 100, true}, {41, 1, 101, false}, {500, 1, 560, false}, {0, 1, 60, false}, {-1, 0, 60, true}};
    // The cases build on each other, as the image keeps its buffer between them while nImageSize
    // stays 60. Asking for 41 needs 101 bytes, 500 needs 560, 0 trims to 60, and -1 is refused
    // with nothing changed.
    for (const Case& c : cases) {
        const uint8_t* before = a->pMemory;
        EXPECT_EQ(jpgImvaDoJpegResize(a, c.add), c.result) << c.add;
        EXPECT_EQ(a->nMemorySize, c.memorySize) << c.add;
        EXPECT_EQ(a->pMemory == before, c.sameBuffer) << c.add;
        EXPECT_EQ(std::count(a->pMemory, a->pMemory + 60, 0xAB), 60) << c.add;
    }
    // More bytes in use than the buffer holds is a contradiction, and the resize refuses it
    // instead of copying that many.
    a->nImageSize = a->nMemorySize + 1;
    EXPECT_EQ(jpgImvaDoJpegResize(a, 1), 0);
    // Makes the image consistent again before the teardown releases the slot.
    a->nImageSize = 0;
    EXPECT_EQ(jpgImvaDoJpegResize(nullptr, 1), 0);
}

/* ---- input ---- */

using CropEngineInput = CropEngine;

// One stream format for the join test; the name becomes the suffix of the test's name.
struct JoinCase {
    const char* name;
    int channels, subsamp, width;
};

class CropEngineJoin : public CropEngine, public ::testing::WithParamInterface<JoinCase> {};

// Feeds ten strips and compares the stored stream with the ten decoded separately: the lines, the
// markers and every pixel must match.
TEST_P(CropEngineJoin, JoinsStripsIntoOneRestartMarkerStream) {
    const JoinCase& c = GetParam();
    // Nine strips of 64 lines and one of 40 make 616. 64 is a whole number of MCU rows for 8-line
    // and 16-line MCUs alike; the 40 lines end inside a 16-line row, which the last strip may do.
    const int heights[] = {64, 64, 64, 64, 64, 64, 64, 64, 64, 40};
    uint8_t id = Assign();
    Image expected;
    long status = 0;
    for (int i = 0; i < 10; ++i) {
        // The strip number is the seed, so strips stored in the wrong order could not pass the
        // pixel comparison.
        const Bytes strip = TjEncode(Pattern(c.width, heights[i], c.channels, i), c.width, heights[i], c.channels, c.subsamp);
        const Image part = TjDecode(strip.data(), strip.size(), c.channels);
        ASSERT_TRUE(part.ok);
        expected.pixels.insert(expected.pixels.end(), part.pixels.begin(), part.pixels.end());
        ASSERT_EQ(FeedJpeg(&id, strip, &status), 0) << i;
        ASSERT_EQ(status, 0);
    }
    const JPGCrop& slot = jpgCrop[id];
    ASSERT_EQ(slot.nImageStripNum, 1);
    EXPECT_EQ(slot.nImageHeight, 616);
    EXPECT_EQ(slot.nImageWidth, c.width);
    EXPECT_EQ(slot.nIsJpeg, 1);
    const JpgImage& image = *slot.pFirst;
    EXPECT_EQ(image.nStripNum, 10);
    EXPECT_EQ(image.nIsClosed, 1); /* the shorter last strip closes it */
    const std::vector<uint8_t> markers = RestartMarkers(image.pMemory, size_t(image.nImageSize));
    // Ten strips have nine joins, each with one marker.
    ASSERT_EQ(markers.size(), 9u);
    // Restart numbers run from D0 to D7 and start over, so the ninth marker is D0 again. A decoder
    // expects this order.
    for (size_t i = 0; i < markers.size(); ++i) EXPECT_EQ(markers[i], 0xD0 + i % 8);
    const Image joined = TjDecode(image.pMemory, size_t(image.nImageSize), c.channels);
    ASSERT_TRUE(joined.ok);
    EXPECT_EQ(joined.h, 616);
    // A restart resets the DC prediction, so each strip's first block decodes as it did in its own
    // stream. Equality to the last bit also shows that no strip was encoded a second time.
    EXPECT_TRUE(joined.pixels == expected.pixels);
    EXPECT_EQ(DjpegWarnings(image.pMemory, size_t(image.nImageSize)), "");
}

// Gray uses a width of 100, which is not a multiple of 8, so its last MCU in each row is padded;
// 72 and 96 fit their MCUs exactly.
INSTANTIATE_TEST_SUITE_P(Formats, CropEngineJoin,
                         ::testing::Values(JoinCase{"Gray", 1, TJSAMP_GRAY, 100}, JoinCase{"Color444", 3, TJSAMP_444, 72},
                                           JoinCase{"Color420", 3, TJSAMP_420, 96}),
                         [](const auto& info) { return std::string(info.param.name); });

// By height alone the third strip, 32 lines after 48, would be appended to the second. It gets an
// image of its own instead, so a stream that brings its own restart markers is not joined.
TEST_F(CropEngineInput, StripsWithTheirOwnRestartMarkersKeepTheirData) {
    uint8_t id = Assign();
    long status = 0;
    const Bytes plain = TjEncode(Pattern(64, 32, 1, 1), 64, 32, 1);
    const Bytes gray = Pattern(64, 48, 1, 2);
    const Bytes restarts = CjpegWithRestarts(gray, 64, 48);
    ASSERT_GT(RestartMarkers(restarts.data(), restarts.size()).size(), 4u);
    ASSERT_EQ(FeedJpeg(&id, plain, &status), 0);
    ASSERT_EQ(FeedJpeg(&id, restarts, &status), 0);
    ASSERT_EQ(FeedJpeg(&id, plain, &status), 0);
    ASSERT_EQ(jpgCrop[id].nImageStripNum, 3);
    const Image stored = TjDecode(ImageAt(id, 1)->pMemory, size_t(ImageAt(id, 1)->nImageSize), 1);
    const Image direct = TjDecode(restarts.data(), restarts.size(), 1);
    ASSERT_TRUE(stored.ok);
    EXPECT_TRUE(stored.pixels == direct.pixels);
    const Image all = StackedStore(id, 1);
    EXPECT_TRUE(all.ok);
    // 32 + 48 + 32 lines: nothing was dropped around the image that stands alone.
    EXPECT_EQ(all.h, 112);
}

/* The header is walked segment by segment: frame- and scan-like bytes inside
 * an application segment are not taken for the strip's SOF0 and SOS. */
TEST_F(CropEngineInput, MarkerBytesInsideAnApplicationSegmentAreSteppedOver) {
    const Bytes body = {'X', 'M', 'P', 0, 0xFF, 0xC0, 0x00, 0x0B, 0x08, 0x00, 0x01, 0x00, 0x10, 0x01,
                        0x01, 0x11, 0x00, 0xFF, 0xDA, 0x00, 0x08, 0x01, 0x01, 0x00, 0x00, 0x3F, 0x00};
    // The length field of a segment counts its own two bytes but not the marker, hence the + 2.
    Bytes app1 = {0xFF, 0xE1, 0x00, uint8_t(body.size() + 2)};
    app1.insert(app1.end(), body.begin(), body.end());
    uint8_t id = Assign();
    long status = 0;
    Image expected;
    for (int i = 0; i < 2; ++i) {
        Bytes strip = TjEncode(Pattern(64, 32, 1, i), 64, 32, 1);
        // Offset 2 is right behind the SOI marker, ahead of the strip's real frame header.
        strip.insert(strip.begin() + 2, app1.begin(), app1.end());
        const Image part = TjDecode(strip.data(), strip.size(), 1);
        ASSERT_TRUE(part.ok);
        expected.pixels.insert(expected.pixels.end(), part.pixels.begin(), part.pixels.end());
        ASSERT_EQ(FeedJpeg(&id, strip, &status), 0) << i;
    }
    // Two strips of 32 lines joined into one image show that the height and the start of the data
    // came from the real headers.
    ASSERT_EQ(ImageCount(id), 1);
    const JpgImage& image = *jpgCrop[id].pFirst;
    const Image joined = TjDecode(image.pMemory, size_t(image.nImageSize), 1);
    ASSERT_TRUE(joined.ok);
    EXPECT_EQ(joined.h, 64);
    EXPECT_TRUE(joined.pixels == expected.pixels);
    EXPECT_EQ(DjpegWarnings(image.pMemory, size_t(image.nImageSize)), "");
}

// Each case lists the strip heights fed and the lines expected per stored image. In the second, 32
// + 32 + 16 gives 80 and closes that image, so the next 32 lines start another.
TEST_F(CropEngineInput, OpensNewImagesByStripHeightAndLength) {
    // In the line limit case seven strips of 8192 make 57344; an eighth would make 65536, more
    // than the 65520 allowed and also more than a JPEG height field can hold.
    struct Case {
        const char* name;
        std::vector<int> heights;
        std::vector<int> imageLines;
    } cases[] = {
        {"taller strip opens a new image", {32, 32, 48}, {64, 48}},
        {"shorter strip is appended and closes", {32, 32, 16, 32}, {80, 32}},
        {"65520 lines per image at most", {8192, 8192, 8192, 8192, 8192, 8192, 8192, 8192}, {57344, 8192}},
        /* a strip ending inside an MCU row can only be the last of a stream */
        {"strips of 20 lines over 8-line MCUs stand alone", {20, 20, 20}, {20, 20, 20}},
    };
    for (const Case& c : cases) {
        uint8_t id = Assign();
        long status = 0;
        for (int h : c.heights) ASSERT_EQ(FeedJpeg(&id, TjEncode(Pattern(16, h, 1), 16, h, 1), &status), 0) << c.name;
        // The list and the slot's own counter are checked separately, since either could go wrong
        // alone.
        ASSERT_EQ(ImageCount(id), int(c.imageLines.size())) << c.name;
        EXPECT_EQ(jpgCrop[id].nImageStripNum, int(c.imageLines.size())) << c.name;
        for (size_t i = 0; i < c.imageLines.size(); ++i) {
            const JpgImage* image = ImageAt(id, int(i));
            EXPECT_EQ(image->nImageLines, c.imageLines[i]) << c.name;
            // Decoding checks that the height in the stored header was raised along with
            // nImageLines.
            const Image decoded = TjDecode(image->pMemory, size_t(image->nImageSize), 1);
            EXPECT_TRUE(decoded.ok) << c.name;
            EXPECT_EQ(decoded.h, c.imageLines[i]) << c.name;
        }
        jpgImvaReset(&id, 0);
    }
}

TEST_F(CropEngineInput, RefusesBadStripsAndResetsTheSlot) {
    const Bytes good = TjEncode(Pattern(64, 32, 1), 64, 32, 1);
    Bytes noSos = good;
    /* A 3000-byte COM segment pushes SOS past the first 2048 bytes. */
    Bytes com = {0xFF, 0xFE, uint8_t(3002 >> 8), uint8_t(3002 & 0xFF)};
    // Two marker bytes, a length of 3002 that includes itself, and 3000 bytes of text make 3004.
    com.resize(3004, 'x');
    noSos.insert(noSos.begin() + 2, com.begin(), com.end());
    Bytes garbage(600, 0x5A);
    Bytes cut(good.begin(), good.begin() + 300);
    Bytes wider = TjEncode(Pattern(80, 32, 1), 80, 32, 1);
    struct Case {
        const char* name;
        Bytes strip;
        long msg, status;
    } cases[] = {
        {"shorter than 256 bytes", Bytes(good.begin(), good.begin() + 200), -4003, -1007},
        {"no SOS in the first 2048 bytes", noSos, -4002, -1007},
        {"no JPEG at all", garbage, 0, 0},
        {"cut inside the data", cut, 0, 0},
        {"other width than the slot", wider, -4003, -1007},
    };
    for (const Case& c : cases) {
        uint8_t id = Assign();
        long status = 0;
        // Every case begins with a good strip in the slot, so a refusal also shows that what was
        // already stored is dropped.
        ASSERT_EQ(FeedJpeg(&id, good, &status), 0);
        const long msg = FeedJpeg(&id, c.strip, &status);
        // A case with 0 here leaves the answer open: the strip may be refused or taken, and the
        // checks below cover both outcomes.
        if (c.msg) {
            EXPECT_EQ(msg, c.msg) << c.name;
            EXPECT_EQ(status, c.status) << c.name;
        }
        // A refusal must clear the caller's id and empty the slots; a strip that was taken must
        // leave a stream that decodes without warnings.
        if (msg < 0) {
            EXPECT_EQ(id, 0) << c.name;
            for (int i = 1; i <= 8; ++i) EXPECT_EQ(jpgCrop[i].pFirst, nullptr) << c.name;
        } else {
            EXPECT_TRUE(StackedStore(id, 1).ok) << c.name; /* whatever was taken still decodes */
        }
        jpgImvaReset(&id, 0);
    }
    // Here the id itself is the error, one past the last slot; the null pointer below gets the
    // same answer.
    uint8_t id = 9;
    long status = 0;
    EXPECT_EQ(FeedJpeg(&id, good, &status), -4000);
    EXPECT_EQ(status, -1015);
    EXPECT_EQ(FeedJpeg(nullptr, good, &status), -4000);
    // Each refusal gives the slot up, so a fresh one is assigned before the next bad call.
    // Otherwise that call would fail on its id instead.
    id = Assign();
    EXPECT_EQ(jpgImvaSetInput(&id, 0, 1, 0, 0, 0, 0, nullptr, 500, 0, 0, 0, 0, 0, 0, 0, &status), -4007);
    EXPECT_EQ(status, -1018);
    id = Assign();
    const Bytes raw(64 * 4, 1);
    // Sixteen bits per pixel is not an accepted raw depth, whatever the line length.
    EXPECT_EQ(FeedRaw(&id, raw, 16, 64, 4, 64, &status), -4002);
    EXPECT_EQ(status, -1014);
    id = Assign();
    // 64 pixels of 8 bits need 64 bytes per line, and 63 is one short.
    EXPECT_EQ(FeedRaw(&id, raw, 8, 64, 4, 63, &status), -4003);
    EXPECT_EQ(status, -1007);
}

/* Raw strips kept raw have no size limit of their own: 70000 lines at
 * 2400 dpi (29 inches), or a line of 70000 pixels. */
TEST_F(CropEngineInput, KeepsRawStripsBeyond65535LinesOrPixels) {
    const struct {
        long width, lines;
    } cases[] = {{8, 70000}, {70000, 1}};
    for (const auto& c : cases) {
        uint8_t id = Assign();
        long status = 0;
        Bytes strip(size_t(c.width) * c.lines);
        for (size_t i = 0; i < strip.size(); ++i) strip[i] = uint8_t(i * 7);
        // At 2400 dpi the 70000 lines are about 29 inches. At 300 dpi they would be over 230 and
        // would be encoded, as a page past 32 inches is.
        ASSERT_EQ(FeedRaw(&id, strip, 8, c.width, c.lines, c.width, &status, 0, 2400), 0) << c.width;
        EXPECT_EQ(status, 0);
        EXPECT_EQ(jpgCrop[id].nIsJpeg, 0);
        EXPECT_EQ(jpgCrop[id].nImageHeight, c.lines);
        // An assertion, not an expectation, since the next lines read through the pointer.
        ASSERT_NE(jpgCrop[id].pFirst, nullptr);
        EXPECT_EQ(jpgCrop[id].pFirst->nImageLines, c.lines);
        EXPECT_EQ(0, memcmp(jpgCrop[id].pFirst->pMemory, strip.data(), strip.size()));
        jpgImvaReset(&id, 0);
    }
}

TEST_F(CropEngineInput, KeepsRawPagesBelow32InchesAndEncodesLongerOnes) {
    const int w = 800, lines = 1000; /* encoded in strips of 5240 lines */
    uint8_t id = Assign();
    long status = 0;
    Bytes page;
    for (int i = 0; i < 10; ++i) {
        Bytes strip(size_t(w) * lines);
        // Bands of 100 equal lines: strip 9 ends with 180 + 18 = 198, so no value passes 255. Flat
        // areas lose little in JPEG coding, which makes the small error limit at the end possible.
        for (int y = 0; y < lines; ++y) memset(&strip[size_t(y) * w], (i * 20 + y / 100 * 2) & 0xFF, w);
        page.insert(page.end(), strip.begin(), strip.end());
        ASSERT_EQ(FeedRaw(&id, strip, 8, w, lines, w, &status), 0) << i;
        /* 9000 lines at 300 dpi are 30 inches; the tenth strip reaches 33. */
        EXPECT_EQ(jpgCrop[id].nIsJpeg, i == 9 ? 1 : 0) << i;
        // Once encoding starts, only the finished strip counts: 5240 of the 10000 lines. The other
        // 4760 wait in the raw strip.
        EXPECT_EQ(jpgCrop[id].nImageHeight, i == 9 ? 5240 : (i + 1) * lines) << i;
    }
    // Encodes the 4760 waiting lines and gives up the raw strip, which brings the height to the
    // full 10000.
    ASSERT_EQ(jpgImvaFinishInput(&id, 0, 0, 0, &status), 0);
    EXPECT_EQ(jpgCrop[id].pRawStrip, nullptr);
    EXPECT_EQ(jpgCrop[id].nImageHeight, 10000);
    const Image stored = StackedStore(id, 1);
    ASSERT_TRUE(stored.ok);
    ASSERT_EQ(stored.h, 10000);
    long worst = 0;
    // The largest difference over the whole page; lines stored twice or out of order would exceed
    // the limit where the bands differ enough.
    for (size_t i = 0; i < page.size(); ++i) worst = std::max<long>(worst, std::abs(int(stored.pixels[i]) - page[i]));
    EXPECT_LE(worst, 12);
}

TEST_F(CropEngineInput, CompactModeEncodesFullStripsAndTheRestAtTheEnd) {
    uint8_t id = Assign();
    long status = 0;
    const Bytes strip = Pattern(100, 30000, 1);
    // The last argument turns compact mode on, so even the first strip goes to the waiting buffer
    // instead of being kept raw.
    ASSERT_EQ(FeedRaw(&id, strip, 8, 100, 30000, 100, &status, 1), 0);
    EXPECT_EQ(jpgCrop[id].nRawStripMaxLines, 40328);
    EXPECT_EQ(jpgCrop[id].nImageHeight, 0); /* waiting lines are not counted */
    ASSERT_EQ(FeedRaw(&id, strip, 8, 100, 30000, 100, &status, 1), 0);
    // 60000 lines have come in: one full strip of 40328 is encoded and 19672 lines wait for the
    // finishing call.
    EXPECT_EQ(jpgCrop[id].nImageHeight, 40328);
    ASSERT_EQ(jpgImvaFinishInput(&id, 0, 0, 0, &status), 0);
    EXPECT_EQ(jpgCrop[id].nImageHeight, 60000);
    EXPECT_EQ(jpgCrop[id].nIsJpeg, 1);
    const Image stored = StackedStore(id, 1);
    EXPECT_TRUE(stored.ok);
    EXPECT_EQ(stored.h, 60000);
    /* Finishing a slot without waiting lines changes nothing. */
    EXPECT_EQ(jpgImvaFinishInput(&id, 0, 0, 0, &status), 0);
    EXPECT_EQ(jpgCrop[id].nImageHeight, 60000);
}

/* ---- whole-image crop ---- */

using CropEngineWhole = CropEngine;

// Input and output are both colour JPEG with no crop, so the bytes can be passed on without
// decoding, and no quality is lost.
TEST_F(CropEngineWhole, CopiesJpegUnchangedWhenNothingElseIsAsked) {
    const Bytes jpeg = TjEncode(Pattern(120, 80, 3), 120, 80, 3);
    NIDATA ni = JpegPage(4, 0x84);
    ni.OutImage.Color.Compression = 2;
    ni.OutImage.InternalUse = 3;
    uint8_t* out = nullptr;
    unsigned long size = 0;
    long status = 1;
    ASSERT_EQ(jpgImvaJpegCrop(0, 0, 1, jpeg.data(), jpeg.size(), nullptr, 0, 0, &out, &size, &ni, nullptr, &status), 0);
    EXPECT_EQ(status, 0);
    ASSERT_EQ(size, jpeg.size());
    EXPECT_TRUE(std::equal(jpeg.begin(), jpeg.end(), out));
    // The unary plus passes a promoted value instead of a reference to the struct's field, and
    // lets a byte field print as a number on failure.
    EXPECT_EQ(+ni.OutImage.OutMode & 0x80, 0x80);
    EXPECT_EQ(+ni.OutImage.ImageWidth, 120u);
    EXPECT_EQ(+ni.OutImage.ImageHeight, 80u);
    EXPECT_EQ(+ni.OutImage.InternalUse, 3);
    // With a null output pointer the library allocated the result, so it is freed by the library's
    // function.
    FreeMemoryBlock(out);
}

/* Pixel p of a row in a layout: the three colour bytes in R, G, B order. */
void Rgb(const uint8_t* row, int x, int bpp, int seq, uint8_t rgb[3]) {
    // Row seq gives the offsets of red, green and blue inside a pixel. Pixel 2 of a 4-byte layout
    // with seq 5 has its red at 2 * 4 + 1 = 9.
    static const int pos[6][3] = {{0, 1, 2}, {0, 1, 2}, {0, 1, 2}, {2, 1, 0}, {2, 1, 0}, {1, 2, 3}};
    for (int c = 0; c < 3; ++c) rgb[c] = row[x * bpp + pos[seq][c]];
}

// Each case converts the same 37 x 23 page into another layout, into new memory or over its own
// source, and compares it pixel by pixel.
TEST_F(CropEngineWhole, CopiesAndConvertsRawLayouts) {
    struct Case {
        const char* name;
        int bits;
        uint8_t scanMode;
        uint16_t outMode;
        bool inPlace;
        int padding;
        int outBits, outSeq;
    } cases[] = {
        {"gray with padded lines", 8, 2, 2, false, 3, 8, 0},
        {"24 to 32, separate", 24, 4, 8, false, 0, 32, 2},
        {"24 to 32, in place", 24, 4, 8, true, 0, 32, 2},
        {"32 to 24, in place", 32, 8, 4, true, 0, 24, 1},
        {"32 to 24 with padding, in place", 32, 0x10, 4, true, 8, 24, 1},
        {"32 to 32 other order, in place", 32, 0x10, 8, true, 0, 32, 2},
        {"unknown colour mode keeps the input", 24, 4, 0x40, false, 0, 24, 1},
    };
    const int w = 37, h = 23;
    for (const Case& c : cases) {
        // Padding belongs to the input alone; output rows are packed. 37 pixels at 32 bits take
        // 148 bytes.
        const int bpp = c.bits / 8, step = w * bpp + c.padding, outStep = w * c.outBits / 8;
        // Names the input's byte order for Rgb, derived from the scan mode; gray has no order and
        // uses 0.
        const int inSeq = bpp == 1 ? 0 : c.scanMode == 8 ? 2 : c.scanMode == 0x10 ? 5 : 1;
        Bytes src(size_t(step) * h);
        for (size_t i = 0; i < src.size(); ++i) src[i] = uint8_t(i * 7 + i / 13);
        // In place, the buffer must hold the larger of both layouts: 24 to 32 bits grows from 2553
        // to 3404 bytes.
        Bytes buffer(std::max(src.size(), size_t(outStep) * h) + 16);
        std::copy(src.begin(), src.end(), buffer.begin());
        NIDATA ni = RawPage(c.bits, w, h, step, c.scanMode, c.outMode);
        // Pointing the output at the source asks for conversion in place, and null asks the
        // library to allocate.
        uint8_t* out = c.inPlace ? buffer.data() : nullptr;
        long status = 1;
        ASSERT_EQ(jpgImvaJpegCrop(0, 0, 0, c.inPlace ? buffer.data() : src.data(), 0, nullptr, 0, 0, &out, nullptr, &ni,
                                  nullptr, &status),
                  0)
            << c.name;
        EXPECT_EQ(status, 0) << c.name;
        EXPECT_EQ(+ni.OutImage.ImageWidth, unsigned(w)) << c.name;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                if (bpp == 1) {
                    ASSERT_EQ(out[y * outStep + x], src[y * step + x]) << c.name;
                    continue;
                }
                uint8_t want[3], got[3];
                // The expected colour comes from src, not from buffer, which an in-place
                // conversion has overwritten by now. A conversion that overran pixels it had not
                // yet read would show up here.
                Rgb(&src[size_t(y) * step], x, bpp, inSeq, want);
                Rgb(out + y * outStep, x, c.outBits / 8, c.outSeq, got);
                ASSERT_TRUE(std::equal(want, want + 3, got)) << c.name << " at " << x << "," << y;
            }
        // In place, the output is the vector's own memory, which the library must not free.
        if (!c.inPlace) FreeMemoryBlock(out);
    }
}

// The whole chain: decode, crop, encode. The result is checked by its size and by decoding
// cleanly, not by pixels, as it has been through JPEG twice.
TEST_F(CropEngineWhole, CropsTheDecodedPageThroughTheCoreAndEncodesTheResult) {
    const int w = 96, h = 64;
    const Bytes pixels = Pattern(w, h, 3);
    const Bytes jpeg = TjEncode(pixels, w, h, 3);
    NIDATA ni = JpegPage(4, 0x84);
    ni.OutImage.Color.Compression = 2;
    ni.OutImage.Color.JPEGQuality = 15;
    ni.OutImage.AutoCrop = kAutoCropOn;
    ni.OutImage.InternalUse = 2;
    LDOCUMENTINFO doc{};
    uint8_t* out = nullptr;
    unsigned long size = 0;
    long status = 1;
    ASSERT_EQ(jpgImvaJpegCrop(0, 0, 0, jpeg.data(), jpeg.size(), nullptr, 0, 0, &out, &size, &ni, &doc, &status), 0);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(g_core.calls, 1);
    EXPECT_EQ(g_core.line, h);
    EXPECT_EQ(g_core.bytesPerLine, w * 3);
    EXPECT_EQ(g_core.scanMode & 0x80, 0); /* the core gets the decoded page */
    // The fake core left 77 here, so the 2 shows that the engine restored the caller's id.
    EXPECT_EQ(+ni.OutImage.InternalUse, 2);
    EXPECT_FLOAT_EQ(doc.fSkewedAngle, 1.5f);
    const Image result = TjDecode(out, size, 3);
    ASSERT_TRUE(result.ok);
    EXPECT_EQ(result.w, w - 2 * kCut);
    EXPECT_EQ(result.h, h - 2 * kCut);
    // The core works on raw pixels, yet the caller must still find the JPEG output mode it asked
    // for.
    EXPECT_EQ(+ni.OutImage.OutMode & 0xFF, 0x84);
    FreeMemoryBlock(out);

    /* Without the crop-deskew engine the route answers "not supported". */
    jpgImvaSetServices({OwnEncoder, OwnDecoder, nullptr, nullptr, nullptr, nullptr});
    // The old buffer is freed, and a pointer left in place would be taken for one supplied by the
    // caller.
    out = nullptr;
    EXPECT_EQ(jpgImvaJpegCrop(0, 0, 0, jpeg.data(), jpeg.size(), nullptr, 0, 0, &out, &size, &ni, &doc, &status), -4002);
    EXPECT_EQ(status, -1014);
    if (out) FreeMemoryBlock(out);
}

TEST_F(CropEngineWhole, TakesTheStripWiseRouteFor42InchesAndMore) {
    const int w = 64, h = 43 * 100; /* 43 inches at 100 dpi */
    const Bytes pixels = Pattern(w, h, 1);
    // The density is written over the 300 dpi from TjEncode. Without this the 4300 lines would be
    // about 14 inches and would miss the strip-wise route.
    const Bytes jpeg = fronttest::WithDensity(TjEncode(pixels, w, h, 1), 1, 100, 100);
    NIDATA ni = JpegPage(2, 2);
    LDOCUMENTINFO doc{};
    // A value other than 0, so the check at the end proves that this route writes the angle
    // itself.
    doc.fSkewedAngle = 9;
    uint8_t* out = nullptr;
    long status = 1;
    ASSERT_EQ(jpgImvaJpegCrop(0, 0, 0, jpeg.data(), jpeg.size(), nullptr, 0, 0, &out, nullptr, &ni, &doc, &status), 0);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(g_core.calls, 0);
    EXPECT_EQ(+ni.OutImage.ImageWidth, unsigned(w));
    EXPECT_EQ(+ni.OutImage.ImageHeight, unsigned(h));
    EXPECT_EQ(doc.fSkewedAngle, 0);
    /* The page as the own decoder gives it, unchanged. */
    const Bytes direct = jpgtest::ReferencePixels(jpeg.data(), jpeg.size());
    ASSERT_EQ(direct.size(), size_t(w) * h);
    EXPECT_EQ(memcmp(direct.data(), out, direct.size()), 0);
    FreeMemoryBlock(out);
}

// Each call is valid but for one argument, and the answer pair must name that one.
TEST_F(CropEngineWhole, RefusesBadCallsBeforeAnyWork) {
    const Bytes jpeg = TjEncode(Pattern(32, 32, 1), 32, 32, 1);
    const Bytes raw(32 * 32, 7);
    uint8_t* out = nullptr;
    unsigned long size = 0;
    long status = 0;
    NIDATA gray = JpegPage(2, 0x82);
    gray.OutImage.Gray.Compression = 2;
    // JPEG output without a place for its size is refused, since the caller could not know how
    // many bytes to read.
    EXPECT_EQ(jpgImvaJpegCrop(0, 0, 1, jpeg.data(), jpeg.size(), nullptr, 0, 0, &out, nullptr, &gray, nullptr, &status),
              -4003);
    EXPECT_EQ(status, -1013);
    EXPECT_EQ(jpgImvaJpegCrop(0, 0, 1, jpeg.data(), 0, nullptr, 0, 0, &out, &size, &gray, nullptr, &status), -4003);
    EXPECT_EQ(status, -1007);
    // 9 is past the last id. The size pointer is valid again here, so the id is what gets refused.
    gray.OutImage.InternalUse = 9;
    EXPECT_EQ(jpgImvaJpegCrop(0, 0, 1, jpeg.data(), jpeg.size(), nullptr, 0, 0, &out, &size, &gray, nullptr, &status),
              -4000);
    EXPECT_EQ(status, -1015);
    EXPECT_EQ(jpgImvaJpegCrop(0, 0, 1, jpeg.data(), jpeg.size(), nullptr, 0, 0, &out, &size, nullptr, nullptr, &status),
              -4003);
    EXPECT_EQ(status, -1013);
    struct Case {
        const char* name;
        NIDATA ni;
        const uint8_t* src;
        long msg, status;
    } cases[] = {
        {"null source", RawPage(8, 32, 32, 32, 2, 2), nullptr, -4007, -1018},
        {"1-bit input", RawPage(8, 32, 32, 32, 1, 2), raw.data(), -4002, -1014},
        {"16 bits per pixel", RawPage(16, 16, 32, 32, 2, 2), raw.data(), -4002, -1014},
        {"short lines", RawPage(24, 32, 32, 32, 4, 4), raw.data(), -4003, -1007},
    };
    // Not const, because the engine takes a writable page description. The short-lines case has 32
    // pixels of 24 bits, which need 96 bytes, but gives 32.
    for (Case& c : cases) {
        EXPECT_EQ(jpgImvaJpegCrop(0, 0, 0, c.src, 0, nullptr, 0, 0, &out, nullptr, &c.ni, nullptr, &status), c.msg)
            << c.name;
        EXPECT_EQ(status, c.status) << c.name;
    }
    // The same pointer went through all the calls above, so none of them allocated an output
    // before refusing.
    EXPECT_EQ(out, nullptr);
}

/* A page without a vertical resolution is no bad call: a plain copy needs none. */
TEST_F(CropEngineWhole, CopiesAPageWithoutVerticalResolution) {
    const Bytes raw = Pattern(32, 32, 1);
    NIDATA ni = RawPage(8, 32, 32, 32, 2, 2);
    ni.InImage.YRes = 0;
    uint8_t* out = nullptr;
    long status = 1;
    ASSERT_EQ(jpgImvaJpegCrop(0, 0, 0, raw.data(), 0, nullptr, 0, 0, &out, nullptr, &ni, nullptr, &status), 0);
    EXPECT_EQ(status, 0);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(0, memcmp(out, raw.data(), raw.size()));
    FreeMemoryBlock(out);
}

TEST_F(CropEngineWhole, ContinuousScanSkipsTheLinesGivenToThePreviousPage) {
    const int w = 40, h = 60;
    const Bytes page = Pattern(w, h, 1);
    const Bytes head = Pattern(w, 20, 1, 5);
    NIDATA ni = RawPage(8, w, h, w, 2, 2);
    ni.OutImage.AutoCrop = kAutoCropOn;
    ni.OutImage.InternalUse = 4;
    // The page number decides whether lines left by the previous page apply; the last part of this
    // test goes back to 1.
    ni.InImage.CurPages = 2;
    g_core.requestLines = 12;
    long status = 0;
    // The same page goes in twice. The first call sees all 60 lines and leaves 5 to skip; the
    // second starts at row 5 and sees 55.
    for (int call = 0; call < 2; ++call) {
        uint8_t* out = nullptr;
        ASSERT_EQ(jpgImvaJpegCrop(0, 1, 0, page.data(), 0, head.data(), 0, 5, &out, nullptr, &ni, nullptr, &status), 0);
        EXPECT_EQ(g_core.headLines, 5) << call; /* lowered to the lines given */
        // The second index is the id from InternalUse, so each id keeps its own count.
        EXPECT_EQ(lContSkipLines[0][4], 5) << call;
        EXPECT_EQ(g_core.line, call == 0 ? h : h - 5) << call;
        EXPECT_TRUE(std::equal(g_core.firstLine.begin(), g_core.firstLine.end(), page.begin() + (call == 0 ? 0 : 5 * w)));
        // The engine may shorten Line for the core but must restore it, or the second call would
        // start from a shorter page.
        EXPECT_EQ(+ni.InImage.Line, unsigned(h));
        FreeMemoryBlock(out);
    }
    // Page 1 opens a new document: the 5 lines left over from before are not skipped, and with
    // none requested the count ends at 0.
    ni.InImage.CurPages = 1;
    g_core.requestLines = 0;
    uint8_t* out = nullptr;
    ASSERT_EQ(jpgImvaJpegCrop(0, 1, 0, page.data(), 0, nullptr, 0, 0, &out, nullptr, &ni, nullptr, &status), 0);
    EXPECT_EQ(g_core.line, h);
    EXPECT_EQ(lContSkipLines[0][4], 0);
    FreeMemoryBlock(out);
}

/* The head of the next page cannot be decoded for memory: the page goes the
 * strip-wise route, which takes none of the next page's lines, so the next
 * page skips none. */
const uint8_t* g_headWithoutMemory = nullptr;
// Fails for one source pointer and otherwise decodes as usual, so the page itself still decodes
// and just its head runs out of memory.
long DecoderShortOfMemoryForTheHead(const uint8_t* src, uint8_t** des, NIDATA* ni, unsigned long* size,
                                    long* status) {
    // The test for null keeps a null source from matching the pointer while it is unset.
    if (src && src == g_headWithoutMemory) {
        *status = -1012;
        return -4001;
    }
    return OwnDecoder(src, des, ni, size, status);
}

TEST_F(CropEngineWhole, ContinuousScanFallingBackForTheHeadSkipsNothingNext) {
    const int w = 64, h = 96;
    const Bytes page = TjEncode(Pattern(w, h, 1), w, h, 1);
    const Bytes head = TjEncode(Pattern(w, 32, 1, 5), w, 32, 1);
    JpgCropServices services = OwnServices();
    services.decoder = DecoderShortOfMemoryForTheHead;
    jpgImvaSetServices(services);
    // The match is by address, so the very buffer passed as the head below has to be registered
    // here.
    g_headWithoutMemory = head.data();
    NIDATA ni = JpegPage(2, 2);
    ni.OutImage.AutoCrop = kAutoCropOn;
    ni.OutImage.InternalUse = 4;
    ni.InImage.CurPages = 2;
    lContSkipLines[0][4] = 7; /* lines the previous page took from this one */
    g_core.requestLines = 12;
    long status = 0;
    uint8_t* out = nullptr;
    ASSERT_EQ(jpgImvaJpegCrop(0, 1, 0, page.data(), page.size(), head.data(), head.size(), 0, &out, nullptr, &ni,
                              nullptr, &status),
              0);
    // The call succeeds, but the status tells the caller that the page came by the strip-wise
    // route.
    EXPECT_EQ(status, kJpgCropStripWise);
    EXPECT_EQ(g_core.line, h - 7); /* the input side saw the page without the lines taken before */
    EXPECT_EQ(g_core.headLines, -1); /* the output side did not run */
    // The 7 lines were used up by this page, and the 12 requested were never taken, so neither
    // number may remain.
    EXPECT_EQ(lContSkipLines[0][4], 0);
    FreeMemoryBlock(out);
    // The head's memory is released at the end of the test, and a later buffer could get the same
    // address.
    g_headWithoutMemory = nullptr;
}

/* ---- stored page crop and hand-out ---- */

using CropEngineHandOut = CropEngine;

/* Calls the hand-out until the page is complete; the strips delivered. */
struct Strip {
    // The answer of one hand-out call. The data stays empty when the call gave no output.
    long msg, status;
    int64_t height;
    Bytes data;
};
// The source is null, so the page comes from the slot named in InternalUse. The limit stops the
// loop if the engine kept announcing more strips.
std::vector<Strip> HandOutAll(NIDATA* ni, bool jpeg, size_t rawStripBytes = 0, int limit = 100) {
    std::vector<Strip> strips;
    for (int i = 0; i < limit; ++i) {
        uint8_t* out = nullptr;
        unsigned long size = 0;
        Strip s{};
        s.msg = jpgImvaJpegCropStrip(0, 0, nullptr, 0, 0, &out, &size, &s.height, ni, nullptr, &s.status);
        if (out) {
            // For raw output the length is worked out from the bytes per row and the height; the
            // returned size is used for JPEG alone.
            const size_t n = jpeg ? size : rawStripBytes * size_t(s.height);
            s.data.assign(out, out + n);
            FreeMemoryBlock(out);
        }
        strips.push_back(s);
        // The strip is stored before this test, so the last entry tells how the hand-out ended,
        // even after a refusal.
        if (s.msg < 0 || s.status != kJpgCropMoreStrips) break;
    }
    return strips;
}

TEST_F(CropEngineHandOut, PassesStoredJpegImagesOnOnePerCall) {
    uint8_t id = Assign();
    long status = 0;
    std::vector<Bytes> strips;
    // Each strip is taller than the one before, which opens a new image every time and gives three
    // to hand out.
    for (int h : {16, 32, 48}) {
        strips.push_back(TjEncode(Pattern(64, h, 1, h), 64, h, 1));
        ASSERT_EQ(jpgImvaSetInput(&id, 0, 1, 1, 0, 1, 0, strips.back().data(), strips.back().size(), 0, 0, 0, 0, 0, 0,
                                  0, &status),
                  0);
    }
    ASSERT_EQ(jpgCrop[id].nImageStripNum, 3);
    NIDATA ni = JpegPage(2, 0x82);
    ni.OutImage.Gray.Compression = 2;
    ni.OutImage.InternalUse = id;
    const std::vector<Strip> out = HandOutAll(&ni, true);
    ASSERT_EQ(out.size(), 3u);
    const long statuses[] = {kJpgCropMoreStrips, kJpgCropMoreStrips, 0};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(out[i].msg, 0);
        EXPECT_EQ(out[i].status, statuses[i]);
        // 16, 32 and 48: the height returned belongs to the strip, while ImageHeight in the page
        // description ends up as the total of 96.
        EXPECT_EQ(out[i].height, 16 * int64_t(i + 1));
        const JpgImage* image = ImageAt(id, int(i));
        // The stored images can still be read after the hand-out, so passing them on does not
        // empty the slot.
        EXPECT_TRUE(out[i].data == Bytes(image->pMemory, image->pMemory + image->nImageSize));
    }
    EXPECT_EQ(+ni.OutImage.ImageHeight, 96u);
    EXPECT_EQ(+ni.OutImage.InternalUse, id);
}

TEST_F(CropEngineHandOut, HandsRawStripsOutConverted) {
    uint8_t id = Assign();
    long status = 0;
    const int w = 30;
    Bytes all;
    for (int i = 0; i < 3; ++i) {
        const Bytes strip = Pattern(w, 10, 3, i);
        all.insert(all.end(), strip.begin(), strip.end());
        ASSERT_EQ(FeedRaw(&id, strip, 24, w, 10, w * 3, &status), 0);
    }
    ASSERT_EQ(jpgImvaFinishInput(&id, 0, 0, 0, &status), 0);
    // The description says 10 lines, but the slot holds 30. The height handed out follows the
    // slot.
    NIDATA ni = RawPage(24, w, 10, w * 3, 4, 8);
    ni.OutImage.InternalUse = id;
    const std::vector<Strip> out = HandOutAll(&ni, false, w * 4);
    ASSERT_EQ(out.size(), 1u); /* one raw image holds the page */
    EXPECT_EQ(out[0].status, 0);
    ASSERT_EQ(out[0].height, 30);
    // The output rows are packed, so pixel p can be addressed as if the whole page were a single
    // row.
    for (int p = 0; p < w * 30; ++p) {
        uint8_t got[3];
        Rgb(out[0].data.data(), p, 4, 2, got);
        ASSERT_TRUE(std::equal(got, got + 3, &all[size_t(p) * 3])) << p;
    }
}

TEST_F(CropEngineHandOut, RefusesBadCalls) {
    uint8_t id = Assign();
    NIDATA ni = RawPage(8, 10, 10, 10, 2, 2);
    ni.OutImage.InternalUse = id;
    uint8_t* out = nullptr;
    unsigned long size = 0;
    int64_t height = 0;
    long status = 0;
    // The strip height has nowhere to go, and that is refused before the empty slot is noticed.
    EXPECT_EQ(jpgImvaJpegCropStrip(0, 0, nullptr, 0, 0, &out, &size, nullptr, &ni, nullptr, &status), -4007);
    EXPECT_EQ(status, -1018);
    EXPECT_EQ(jpgImvaJpegCropStrip(0, 0, nullptr, 0, 0, &out, &size, &height, &ni, nullptr, &status), -4003);
    EXPECT_EQ(status, -1007); /* nothing stored */
    ni.OutImage.AutoCrop = kAutoCropMultiple;
    ni.InImage.ScanType = 0;
    EXPECT_EQ(jpgImvaJpegCropStrip(0, 0, nullptr, 0, 0, &out, &size, &height, &ni, nullptr, &status), -4002);
    EXPECT_EQ(status, -1007);
    ni.OutImage.InternalUse = 9;
    EXPECT_EQ(jpgImvaJpegCropStrip(0, 0, nullptr, 0, 0, &out, &size, &height, &ni, nullptr, &status), -4000);
    EXPECT_EQ(status, -1015);
    long feedStatus = 0;
    // Now the slot holds an image, so the refusal below can come from the missing size pointer and
    // not from an empty slot.
    ASSERT_EQ(FeedJpeg(&id, TjEncode(Pattern(16, 16, 1), 16, 16, 1), &feedStatus), 0);
    NIDATA jpegOut = JpegPage(2, 0x82);
    jpegOut.OutImage.Gray.Compression = 2;
    jpegOut.OutImage.InternalUse = id;
    EXPECT_EQ(jpgImvaJpegCropStrip(0, 0, nullptr, 0, 0, &out, nullptr, &height, &jpegOut, nullptr, &status), -4003);
    EXPECT_EQ(status, -1013);
    EXPECT_EQ(out, nullptr);
}

TEST_F(CropEngineHandOut, StripWiseEngineDeliversAJpegSlotWithoutDirectOutput) {
    uint8_t id = Assign();
    long status = 0;
    const int w = 48;
    Image expected;
    for (int i = 0; i < 4; ++i) {
        const Bytes strip = TjEncode(Pattern(w, 64, 1, i), w, 64, 1);
        // Decoded by the reference decoder, as the result is compared byte for byte with what the
        // engine's own decoding gives.
        const Bytes part = jpgtest::ReferencePixels(strip.data(), strip.size());
        expected.pixels.insert(expected.pixels.end(), part.begin(), part.end());
        ASSERT_EQ(FeedJpeg(&id, strip, &status), 0);
    }
    NIDATA ni = JpegPage(2, 2);
    ni.OutImage.InternalUse = id;
    const std::vector<Strip> out = HandOutAll(&ni, false, w);
    // How many strips arrive is left open; what counts is that together they make up the page.
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out.back().msg, 0);
    EXPECT_EQ(out.back().status, 0);
    Bytes got;
    for (const Strip& s : out) got.insert(got.end(), s.data.begin(), s.data.end());
    EXPECT_EQ(got, expected.pixels);
}

TEST_F(CropEngineHandOut, CropsSeveralStoredImagesAsOnePage) {
    uint8_t id = Assign();
    long status = 0;
    const int w = 64;
    // 48 lines after 32 open a second image, so the crop has to gather the page from two streams.
    for (int h : {32, 48}) ASSERT_EQ(FeedJpeg(&id, TjEncode(Pattern(w, h, 3, h), w, h, 3), &status), 0);
    ASSERT_EQ(jpgCrop[id].nImageStripNum, 2);
    NIDATA ni = JpegPage(4, 4);
    ni.OutImage.AutoCrop = kAutoCropOn;
    ni.OutImage.InternalUse = id;
    LDOCUMENTINFO doc{};
    uint8_t* out = nullptr;
    int64_t height = 0;
    ASSERT_EQ(jpgImvaJpegCropStrip(0, 0, nullptr, 0, 0, &out, nullptr, &height, &ni, &doc, &status), 0);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(g_core.calls, 1);
    // 32 + 48: the core is called once with both images stacked, not once per image.
    EXPECT_EQ(g_core.line, 80);
    EXPECT_EQ(height, 80 - 2 * kCut);
    EXPECT_EQ(+ni.OutImage.ImageWidth, unsigned(w - 2 * kCut));
    EXPECT_FLOAT_EQ(doc.fSkewedAngle, 1.5f);
    FreeMemoryBlock(out);

    /* A whole-page decode that fails: the page goes out uncropped, strip by strip. */
    g_core = CoreLog{};
    JpgCropServices failing = OwnServices();
    // A lambda without captures converts to the plain function pointer that the service set holds.
    failing.decoder = [](const uint8_t*, uint8_t**, NIDATA*, unsigned long*, long* st) -> long {
        *st = -1007;
        return -4005;
    };
    jpgImvaSetServices(failing);
    // Clears the cropped size, so the width checked below must come from this second run.
    ni.OutImage.ImageWidth = ni.OutImage.ImageHeight = 0;
    const std::vector<Strip> strips = HandOutAll(&ni, false, w * 3);
    // The page could not be decoded as a whole, so there was nothing to give to the crop core.
    EXPECT_EQ(g_core.calls, 0);
    ASSERT_FALSE(strips.empty());
    EXPECT_EQ(strips.back().status, 0);
    int64_t lines = 0;
    for (const Strip& s : strips) lines += s.height;
    EXPECT_EQ(+ni.OutImage.ImageWidth, unsigned(w));
    EXPECT_LE(lines, 80);
}

}  // namespace
