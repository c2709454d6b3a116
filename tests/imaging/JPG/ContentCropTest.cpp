/* Whole-page content crop: window found within one MCU on pages with a dark
 * or light background, fixed size with centred pad, channel layouts, JPEG
 * output structure, in-place calls, bounded memory and refused input. */
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "ContentCropSupport.h"
#include "FrontSupport.h"
#include "core/ImvaDebug.h"
#include "core/ImvaMemory.h"
#include "JPG/JPG.h"
#include "JPG/JPGOvrJpegCrop.h"
#include "LibJpegTestSupport.h"
#include "StripWriterSupport.h"

namespace {

/* Every test starts as after library start and leaves no image id open. */
class ContentCropWhole : public fronttest::CleanIds {};
// These fixtures add nothing of their own. Separate classes give each group of tests its own suite
// name for reports and filters.
class ContentCropFixed : public fronttest::CleanIds {};
class ContentCropChannels : public fronttest::CleanIds {};
class ContentCropJpegOutput : public fronttest::CleanIds {};
class ContentCropInPlace : public fronttest::CleanIds {};
class ContentCropLongPage : public fronttest::CleanIds {};
class ContentCropErrors : public fronttest::CleanIds {};

using croptest::Bytes;
using croptest::CropCall;
using croptest::Page;
using croptest::Rect;

// Side of a 16 x 16 MCU, as in a JPEG whose chroma is halved in both directions. It is the
// tolerance between the crop window and the document's edges.
constexpr long kMcu = 16;

// background and document are the two levels that MakePage paints and DocumentBox later tells
// apart, so they must stay well separated even after JPEG coding.
struct WindowCase {
    const char* name;
    long width, height, channels, dpi;
    uint8_t background, document;
    bool jpegIn, jpegOut;
};

/* Crops the page and checks that the box holds the document within one MCU. */
void CheckWindow(const WindowCase& c) {
    // The four margins differ, so a mirrored or swapped window is noticed. For 2480 x 3508 the
    // document is left 354, top 389, right 2480 - 496 = 1984 and bottom 3508 - 318 = 3190.
    const Rect doc{c.width / 7, c.height / 9, c.width - c.width / 5, c.height - c.height / 11};
    const Page page = croptest::MakePage(c.width, c.height, c.channels, c.dpi, c.background, c.document, doc);
    // For raw input the stream stays empty and FromPage gets a null pointer instead.
    const Bytes jpeg = c.jpegIn ? croptest::EncodePage(page) : Bytes();
    CropCall call;
    call.FromPage(page, c.jpegIn ? &jpeg : nullptr);
    call.outputJpeg = c.jpegOut;
    // A fatal assertion leaves only this function, so a test that loops over several cases still
    // goes on with the next one.
    ASSERT_EQ(call.Run(), 0) << call.status;
    EXPECT_EQ(call.status, 0);
    ASSERT_NE(call.des, nullptr);
    Bytes out;
    if (c.jpegOut) {
        EXPECT_EQ(call.desStride, 0);
        const croptest::Decoded d = croptest::DecodeJpeg(call.des, call.desSize, c.channels == 1);
        ASSERT_TRUE(d.ok);
        EXPECT_EQ(d.width, call.desWidth);
        EXPECT_EQ(d.height, call.desHeight);
        out = d.pixels;
        // A second decoder reads the same stream. Its messages must be empty too, because a
        // decoder can warn about damaged data and still deliver a picture.
        const strip_test::DjpegRun run = strip_test::RunDjpeg(Bytes(call.des, call.des + call.desSize));
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.messages, "");
    } else {
        // Raw output is described by stride and height alone: the stream size stays 0 and the rows
        // follow each other without padding.
        EXPECT_EQ(call.desSize, 0u);
        EXPECT_EQ(call.desStride, c.channels * call.desWidth);
        out.assign(call.des, call.des + call.desStride * call.desHeight);
    }
    // The document is searched for again in the cropped pixels by its two levels, so the check
    // does not rest on a window position reported by the library.
    const Rect inOut = croptest::DocumentBox(out.data(), call.desWidth, call.desHeight, c.channels, c.background,
                                             c.document);
    croptest::ExpectCropAround(inOut, call.desWidth, call.desHeight, doc, kMcu);
}

class ContentCropWindow : public fronttest::CleanIds, public ::testing::WithParamInterface<WindowCase> {};

TEST_P(ContentCropWindow, BoxHoldsTheDocumentWithinOneMcu) { CheckWindow(GetParam()); }

// The cases cover all four pairs of raw and JPEG input and output, dark and light backgrounds, one
// and three channels, and 100 to 600 dpi.
const WindowCase kWindowCases[] = {
    {"A4ColourRawToRawDark", 2480, 3508, 3, 300, 30, 200, false, false},
    {"A4ColourJpegToJpegLight", 2480, 3508, 3, 300, 220, 90, true, true},
    {"A4GrayJpegToRawDark", 2480, 3508, 1, 300, 25, 190, true, false},
    {"A4GrayRawToJpegLight", 2480, 3508, 1, 300, 235, 120, false, true},
    {"Letter150ColourJpegToRaw", 1275, 1650, 3, 150, 40, 210, true, false},
    {"Lowres100GrayRawToRaw", 850, 1100, 1, 100, 200, 60, false, false},
    {"Hires600GrayJpegToJpeg", 1800, 2600, 1, 600, 20, 180, true, true},
};
// The case name becomes part of the test name, so it must be unique and may hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(ContentCropPages, ContentCropWindow, ::testing::ValuesIn(kWindowCases),
                         [](const auto& info) { return std::string(info.param.name); });

/* The same through the system libjpeg. */
class ContentCropLibJpeg : public ljtest::LibJpegFixture {};

TEST_F(ContentCropLibJpeg, CropsThroughLibJpegStages) {
    if (!imva::jpgDoRunLibJPEG(0)) GTEST_SKIP() << "libjpeg switched off in this process";
    for (const WindowCase& c : {WindowCase{"ColourJpegToJpeg", 2480, 3508, 3, 300, 30, 200, true, true},
                                WindowCase{"GrayJpegToRaw", 2480, 3508, 1, 300, 220, 90, true, false},
                                WindowCase{"ColourRawToJpeg", 1275, 1650, 3, 150, 200, 40, false, true}}) {
        SCOPED_TRACE(c.name);
        CheckWindow(c);
    }
}

/* A JPEG page asked in a four-byte or reordered layout: the measuring pass
 * reads the rows libjpeg delivers in that layout, and the cutting pass (the
 * only one without crop) reads them as RGB, so the output is that of RGB. */
TEST_F(ContentCropLibJpeg, AnyRequestedLayoutCropsLikeRgb) {
    if (!imva::jpgDoRunLibJPEG(0)) GTEST_SKIP() << "libjpeg switched off in this process";
    const Rect doc{120, 90, 700, 980};
    const Page page = croptest::MakePage(850, 1100, 3, 100, 30, 200, doc);
    const Bytes jpeg = croptest::EncodePage(page);
    for (long doCrop : {1L, 0L}) {
        // This call keeps the layout that FromPage sets. Its output is the reference for the four
        // layout codes below.
        CropCall want;
        want.FromPage(page, &jpeg);
        want.doCrop = doCrop;
        ASSERT_EQ(want.Run(), 0) << want.status;
        // The document is 580 columns wide on a page of 850. Without this check the comparison
        // below would also hold for two pages that were not cropped at all.
        if (doCrop) EXPECT_LT(want.desWidth, 850);
        // Codes 2, 4 and 5 are the layouts with four bytes a pixel, and code 3 is three bytes in
        // reversed order.
        for (long seq : {2L, 3L, 4L, 5L}) {
            SCOPED_TRACE(testing::Message() << "crop " << doCrop << " seq " << seq);
            CropCall call;
            call.FromPage(page, &jpeg);
            call.doCrop = doCrop;
            call.seq = seq;
            ASSERT_EQ(call.Run(), 0) << call.status;
            EXPECT_EQ(call.status, 0);
            ASSERT_EQ(call.desWidth, want.desWidth);
            ASSERT_EQ(call.desHeight, want.desHeight);
            EXPECT_EQ(0, memcmp(call.des, want.des, size_t(want.desStride) * want.desHeight));
        }
    }
}

/* A page smaller than an inch of content keeps its full extent; no crop keeps the whole page. */
TEST_F(ContentCropWhole, NoCropOrNoContentKeepsThePage) {
    // Document and background have the same level and the rectangle is empty, so the measuring
    // pass has no edge to find and both runs must return the input bytes.
    const Page blank = croptest::MakePage(600, 700, 3, 300, 128, 128, Rect{});
    for (long doCrop : {0L, 1L}) {
        CropCall call;
        call.FromPage(blank);
        call.doCrop = doCrop;
        ASSERT_EQ(call.Run(), 0);
        EXPECT_EQ(call.desWidth, 600);
        EXPECT_EQ(call.desHeight, 700);
        EXPECT_EQ(0, memcmp(call.des, blank.pixels.data(), blank.pixels.size()));
    }
}

// expectLeftCut counts the page columns dropped at the left and expectPadLeft the pad columns put
// there. A request is either wider or narrower than the page, so at most one of them is above 0.
struct FixedCase {
    const char* name;
    long reqW, reqH;
    long expectLeftCut, expectPadLeft;
};

/* Exact layout of fixed-size raw output: centred pad (extra column right),
 * symmetric narrowing (extra column cut right), rows cut or padded below. */
TEST_F(ContentCropFixed, WindowIsCentredOrNarrowedAndPaddedBelow) {
    const long w = 101, h = 50;
    Bytes src(static_cast<size_t>(w * h * 3));
    // 303 is the number of bytes in a row, 101 * 3, so i / 303 adds the row number. A shift by one
    // row or one column therefore changes the bytes.
    for (size_t i = 0; i < src.size(); ++i) src[i] = static_cast<uint8_t>(i * 7 + i / 303);
    // In the last case 101 - 94 = 7 columns have to go: 3 at the left and 4 at the right.
    const FixedCase cases[] = {
        {"Wider", 110, 60, 0, 4},   /* 9 extra columns: 4 left, 5 right */
        {"Narrower", 95, 40, 3, 0}, /* 6 columns cut: 3 each side */
        {"NarrowerOdd", 94, 50, 3, 0},
    };
    for (const FixedCase& c : cases) {
        SCOPED_TRACE(c.name);
        CropCall call;
        call.width = w;
        call.height = h;
        call.stride = w * 3;
        call.src = src.data();
        call.doCrop = 0;
        call.fixed = 1;
        call.desWidth = c.reqW;
        call.desHeight = c.reqH;
        // The requested size takes effect only with a stride other than 0; here it is exactly one
        // row of the requested width.
        call.desStride = c.reqW * 3;
        call.pad[0] = 10;
        call.pad[1] = 20;
        call.pad[2] = 30;
        ASSERT_EQ(call.Run(), 0);
        ASSERT_EQ(call.desWidth, c.reqW);
        ASSERT_EQ(call.desHeight, c.reqH);
        // Number of page columns visible in the output: 101 when the page is padded to 110, and 95
        // when it is narrowed to 95.
        const long cw = std::min(w, c.reqW);
        for (long y = 0; y < c.reqH; ++y)
            for (long x = 0; x < c.reqW; ++x) {
                const uint8_t* o = call.des + (y * c.reqW + x) * 3;
                // Maps an output column back to its page column: in the wide case x = 4 gives 0,
                // in the 95-column case x = 0 gives 3. In the left pad the value is negative, so
                // it may be used only inside the window tested next.
                const long sx = x - c.expectPadLeft + c.expectLeftCut;
                // In the wide case columns 4 to 104 of rows 0 to 49 come from the page. Everything
                // else, including rows 50 to 59, must be pad.
                if (y < h && x >= c.expectPadLeft && x < c.expectPadLeft + cw) {
                    ASSERT_EQ(0, memcmp(o, &src[static_cast<size_t>((y * w + sx) * 3)], 3)) << x << "," << y;
                } else {
                    ASSERT_EQ(o[0], 10);
                    ASSERT_EQ(o[1], 20);
                    ASSERT_EQ(o[2], 30);
                }
            }
    }
}

TEST_F(ContentCropFixed, GrayPadIsLumaAndJpegOutputMatches) {
    const Page page = croptest::MakePage(300, 200, 1, 300, 100, 100, Rect{});
    CropCall call;
    call.FromPage(page);
    call.doCrop = 0;
    call.fixed = 1;
    call.outputJpeg = 1;
    // The 40 extra columns split into 20 at each side, so the page fills output columns 20 to 319.
    call.desWidth = 340;
    call.desHeight = 300; /* 200 rows of page, 100 pad rows: two strips */
    call.desStride = 340;
    call.pad[0] = 200;
    call.pad[1] = 50;
    call.pad[2] = 250; /* luma 0.587*50 + 0.299*200 + 0.114*250 = 118 */
    ASSERT_EQ(call.Run(), 0);
    const croptest::Decoded d = croptest::DecodeJpeg(call.des, call.desSize, true);
    ASSERT_TRUE(d.ok);
    ASSERT_EQ(d.width, 340);
    ASSERT_EQ(d.height, 300);
    // Each sample lies clear of the border between page and pad, where coding may blur the step
    // from 100 to 118. The tolerance of 2 covers the remaining loss.
    EXPECT_NEAR(d.pixels[static_cast<size_t>(5)], 118, 2);                 /* left pad */
    EXPECT_NEAR(d.pixels[static_cast<size_t>(100 * 340 + 170)], 100, 2);   /* page */
    EXPECT_NEAR(d.pixels[static_cast<size_t>(299 * 340 + 170)], 118, 2);   /* pad below */
    EXPECT_NEAR(d.pixels[static_cast<size_t>(50 * 340 + 338)], 118, 2);    /* right pad */
}

/* Pad values outside 0..255 are stored by their low 8 bits, in colour and
 * through the luma formula in gray. */
TEST_F(ContentCropFixed, PadValuesAreStoredAsBytes) {
    for (long channels : {3L, 1L}) {
        const Page page = croptest::MakePage(8, 4, channels, 300, 100, 100, Rect{});
        CropCall call;
        call.FromPage(page);
        call.doCrop = 0;
        call.fixed = 1;
        call.desWidth = 8;
        call.desHeight = 6;
        call.desStride = 8 * channels;
        call.pad[0] = 300;
        call.pad[1] = -1;
        call.pad[2] = 511;
        ASSERT_EQ(call.Run(), 0);
        // Row 5 lies below the page's 4 rows and so holds nothing but pad.
        const uint8_t* padRow = call.des + 5 * call.desStride;
        if (channels == 3) {
            EXPECT_EQ(padRow[0], 44);
            EXPECT_EQ(padRow[1], 255);
            EXPECT_EQ(padRow[2], 255);
        } else {
            // The luma is computed from the values as given, not from their low bytes: -0.587 +
            // 89.7 + 58.254 + 0.5 is 147.867, while 44, 255 and 255 would lead to 192.
            EXPECT_EQ(padRow[0], 147); /* (int)(0.587 * -1 + 0.299 * 300 + 0.114 * 511 + 0.5) */
        }
    }
}

/* Wrong fixed-size arguments deliver the window at its own size. */
TEST_F(ContentCropFixed, ZeroStrideDisablesFixedSize) {
    const Page page = croptest::MakePage(120, 80, 3, 300, 50, 50, Rect{});
    CropCall call;
    call.FromPage(page);
    call.doCrop = 0;
    call.fixed = 1;
    call.desWidth = 200;
    call.desHeight = 200;
    // A stride of 0 turns the 200 x 200 request off. desWidth and desHeight serve as input and
    // output, so they come back overwritten with the page's 120 x 80.
    call.desStride = 0;
    ASSERT_EQ(call.Run(), 0);
    EXPECT_EQ(call.desWidth, 120);
    EXPECT_EQ(call.desHeight, 80);
}

// r, g and b are offsets within one output pixel of outChannels bytes. In code 5 the colours start
// at byte 1, so byte 0 is the unused one.
struct SeqCase {
    long desSeq;
    long outChannels;
    int r, g, b; /* byte positions */
};

/* Output channel layouts, raw (exact bytes) and JPEG (colours survive). */
TEST_F(ContentCropChannels, OutputSequencesPlaceEveryChannel) {
    const long w = 64, h = 40;
    Bytes src(static_cast<size_t>(w * h * 3));
    // Three clearly different levels make any exchange of two channels visible, even with the
    // tolerance of the JPEG comparison.
    for (long i = 0; i < w * h; ++i) {
        src[i * 3] = 200;
        src[i * 3 + 1] = 100;
        src[i * 3 + 2] = 30;
    }
    const SeqCase cases[] = {{0, 3, 0, 1, 2}, {1, 3, 0, 1, 2}, {2, 4, 0, 1, 2}, {3, 3, 2, 1, 0},
                             {4, 4, 2, 1, 0}, {5, 4, 1, 2, 3}};
    for (const SeqCase& c : cases) {
        for (long jpegOut : {0L, 1L}) {
            SCOPED_TRACE(testing::Message() << "seq " << c.desSeq << " jpeg " << jpegOut);
            CropCall call;
            call.width = w;
            call.height = h;
            call.stride = w * 3;
            call.src = src.data();
            call.doCrop = 0;
            call.desSeq = c.desSeq;
            call.outputJpeg = jpegOut;
            ASSERT_EQ(call.Run(), 0);
            if (!jpegOut) {
                ASSERT_EQ(call.desStride, c.outChannels * w);
                // The last pixel of the last row is checked because an error in the stride or the
                // pixel size adds up until there.
                const uint8_t* px = call.des + (h - 1) * call.desStride + (w - 1) * c.outChannels;
                EXPECT_EQ(px[c.r], 200);
                EXPECT_EQ(px[c.g], 100);
                EXPECT_EQ(px[c.b], 30);
                // The offsets 0 to 3 add up to 6, so subtracting the three colour offsets leaves
                // the unused one: 6 - 0 - 1 - 2 = 3 for code 2 and 6 - 1 - 2 - 3 = 0 for code 5.
                // That byte must be 0.
                if (c.outChannels == 4) EXPECT_EQ(px[6 - c.r - c.g - c.b], 0);
            } else {
                // The stream is decoded to RGB here, so the requested byte order must not show in
                // the colours, whichever code was used.
                const croptest::Decoded d = croptest::DecodeJpeg(call.des, call.desSize, false);
                ASSERT_TRUE(d.ok);
                const uint8_t* px = &d.pixels[static_cast<size_t>((20 * w + 30) * 3)];
                EXPECT_NEAR(px[0], 200, 4);
                EXPECT_NEAR(px[1], 100, 4);
                EXPECT_NEAR(px[2], 30, 4);
            }
        }
    }
}

/* Output of at most 128 rows is one strip; 129 rows are two strips joined
 * with a restart interval. */
TEST_F(ContentCropJpegOutput, StripsAreJoinedWithRestartMarkersAbove128Rows) {
    // 128 and 129 lie on the two sides of the strip limit, and 1000 rows need eight strips.
    for (long rows : {128L, 129L, 1000L}) {
        SCOPED_TRACE(rows);
        const Page page = croptest::MakePage(200, rows, 3, 300, 90, 90, Rect{});
        CropCall call;
        call.FromPage(page);
        call.doCrop = 0;
        call.outputJpeg = 1;
        ASSERT_EQ(call.Run(), 0);
        const Bytes stream(call.des, call.des + call.desSize);
        const std::vector<uint8_t> codes = strip_test::HeaderCodes(stream);
        // 0xDD is the DRI marker, which declares the restart interval in the header. A decoder
        // needs it to expect the markers between the strips.
        const bool hasDri = std::find(codes.begin(), codes.end(), 0xDD) != codes.end();
        EXPECT_EQ(hasDri, rows > 128);
        // One restart marker stands between neighbouring strips: 128 rows give 127 / 128 = 0, 129
        // rows give 128 / 128 = 1 and 1000 rows give 999 / 128 = 7.
        EXPECT_EQ(strip_test::RestartCodes(stream).size(), static_cast<size_t>((rows - 1) / 128));
        const strip_test::DjpegRun run = strip_test::RunDjpeg(stream);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.messages, "");
        // The joined stream must declare the height of the whole page and not that of its first
        // strip.
        EXPECT_EQ(run.image.height, rows);
    }
}

/* In place: a page under 32 inches is copied raw (exact); a longer one is
 * converted to JPEG first (close, not exact). */
TEST_F(ContentCropInPlace, ShortPageIsCopiedLongPageConverted) {
    // At 200 dpi these are 6200 and 6600 rows, on either side of the 6400 rows that make 32
    // inches.
    for (long inches : {31L, 33L}) {
        SCOPED_TRACE(inches);
        const long dpi = 200, w = 240, h = inches * dpi;
        Bytes page(static_cast<size_t>(w * h));
        // The column term runs up to 717 and wraps at 256. This leaves hard vertical edges that
        // JPEG cannot keep exactly, which the check for a difference on the long page relies on.
        for (size_t i = 0; i < page.size(); ++i) page[i] = static_cast<uint8_t>((i % w) * 3 + (i / w) % 7);
        // The copy is needed because the call writes its output over page.
        const Bytes original = page;
        CropCall call;
        call.width = w;
        call.height = h;
        call.stride = w;
        call.bits = 8;
        call.seq = 0;
        call.xRes = call.yRes = dpi;
        call.doCrop = 0;
        call.src = page.data();
        // Source and destination are the same buffer, which makes this an in-place call. The
        // pointer must come back unchanged.
        call.des = page.data();
        ASSERT_EQ(call.Run(), 0);
        EXPECT_EQ(call.des, page.data());
        ASSERT_EQ(call.desWidth, w);
        ASSERT_EQ(call.desHeight, h);
        const int diff = ljtest::MaxDifference(page, original);
        if (inches < 32)
            EXPECT_EQ(diff, 0);
        else {
            // A difference above 0 shows that the page went through JPEG, and the small mean shows
            // that the content still stands where it was.
            EXPECT_GT(diff, 0);
            EXPECT_LT(ljtest::MeanDifference(page, original), 2.0);
        }
    }
}

/* A 50-inch colour page at 300 dpi crops within one MCU while the library
 * holds far less than the decoded page. */
TEST_F(ContentCropLongPage, FiftyInchPageStaysBoundedByStrips) {
    const long w = 2550, h = 15000;
    const Rect doc{300, 1200, 2300, 14000};
    const Page page = croptest::MakePage(w, h, 3, 300, 35, 210, doc);
    const Bytes jpeg = croptest::EncodePage(page, 0, -1, 75);
    const uint32_t word = imva::ImvaDebugWord();
    // Memory is counted from the reset on, and the debug word is saved first because other tests
    // share it.
    imva::SetDebugWord(word | imva::kDebugMemory);
    imva::MemoryUsage_Reset();
    CropCall call;
    call.FromPage(page, &jpeg);
    call.outputJpeg = 1;
    call.quality = 0x15; /* level 5, sampling index 1 */
    // The result is stored and asserted only after the debug word is back, so a failing call does
    // not leave memory accounting on for later tests.
    const long result = call.Run();
    const uint32_t peak = imva::MemoryUsage_Max();
    imva::SetDebugWord(word);
    ASSERT_EQ(result, 0) << call.status;
    const uint64_t decodedPage = static_cast<uint64_t>(w) * h * 3;
    // 40 MiB are 41943040 bytes against 2550 * 15000 * 3 = 114750000 for the decoded page, so
    // holding the whole page at once would fail here.
    EXPECT_LT(peak, 40u * 1024 * 1024) << "decoded page " << decodedPage;
    const croptest::Decoded d = croptest::DecodeJpeg(call.des, call.desSize, false);
    ASSERT_TRUE(d.ok);
    const Rect inOut = croptest::DocumentBox(d.pixels.data(), d.width, d.height, 3, 35, 210);
    croptest::ExpectCropAround(inOut, d.width, d.height, doc, kMcu);
}

// edit spoils a call that is otherwise valid; result and status are the two codes expected for
// that refusal.
struct ErrorCase {
    const char* name;
    void (*edit)(CropCall&);
    long result, status;
};

// The page is encoded at the first use and then shared, so the repeated calls below do not encode
// it again.
const Bytes& SmallJpeg() {
    static const Bytes jpeg = croptest::EncodePage(croptest::MakePage(320, 400, 3, 300, 30, 200, Rect{40, 40, 280, 360}));
    return jpeg;
}

TEST_F(ContentCropErrors, RefusedInputGivesCodesAndNoOutput) {
    static const Page page = croptest::MakePage(64, 48, 3, 300, 0, 0, Rect{});
    static Bytes truncated;
    // The first half of the stream keeps its beginning but lacks the rest of the coded data. The
    // buffers are static so that the lambdas, which capture nothing, can use them.
    truncated.assign(SmallJpeg().begin(), SmallJpeg().begin() + static_cast<long>(SmallJpeg().size() / 2));
    static uint8_t notJpeg[16] = {1, 2, 3};
    // Several limits follow from the 64 x 48 page and the formats: a row needs 192 bytes, so a
    // stride of 100 is too short; a JPEG side cannot exceed 65535, so 70000 is refused; sequence
    // codes end at 5; and quality 0x55 carries sampling index 5 in its high four bits.
    const ErrorCase cases[] = {
        {"NoThreads", [](CropCall& c) { c.threads = 0; }, -4003, -1007},
        {"NoSource", [](CropCall& c) { c.src = nullptr; }, -4003, -1013},
        {"FixedWithoutPad", [](CropCall& c) { c.fixed = 1; c.noPad = true; }, -4003, -1013},
        {"Bits16", [](CropCall& c) { c.bits = 16; }, -4002, -1008},
        {"ZeroWidth", [](CropCall& c) { c.width = 0; }, -4003, -1007},
        {"ZeroHeight", [](CropCall& c) { c.height = 0; }, -4003, -1007},
        {"ShortStride", [](CropCall& c) { c.stride = 100; }, -4003, -1007},
        {"JpegSizeZero", [](CropCall& c) { c.inputJpeg = 1; c.srcSize = 0; }, -4003, -1007},
        {"JpegTooWide", [](CropCall& c) { c.inputJpeg = 1; c.srcSize = 10; c.width = 70000; }, -4003, -1007},
        {"SamplingIndex5", [](CropCall& c) { c.outputJpeg = 1; c.quality = 0x55; }, -4003, -1007},
        {"OutputSeq6", [](CropCall& c) { c.desSeq = 6; }, -4002, -1006},
        {"InputSeq7", [](CropCall& c) { c.seq = 7; }, -4002, -1006},
        {"FixedTooTallForJpeg",
         [](CropCall& c) { c.fixed = 1; c.outputJpeg = 1; c.desWidth = 100; c.desHeight = 70000; c.desStride = 300; },
         -4002, -1008},
        {"NotJpeg", [](CropCall& c) { c.inputJpeg = 1; c.src = notJpeg; c.srcSize = sizeof notJpeg; }, -4005, -1007},
        {"TruncatedJpeg",
         [](CropCall& c) { c.inputJpeg = 1; c.src = truncated.data(); c.srcSize = truncated.size(); c.width = 320;
                           // Width and height match the stream, so the cut data is the only reason
                           // left for the refusal.
                           c.height = 400; },
         -4005, -1007},
    };
    for (const ErrorCase& e : cases) {
        SCOPED_TRACE(e.name);
        CropCall call;
        call.FromPage(page);
        call.outputJpeg = 0;
        e.edit(call);
        call.desWidth = call.desWidth ? call.desWidth : 77;
        EXPECT_EQ(call.Run(), e.result);
        EXPECT_EQ(call.status, e.status);
        // A refused call must also clear what the caller put in: the case with a requested height
        // of 70000 and a stride of 300 gets 0 back for both.
        EXPECT_EQ(call.des, nullptr);
        EXPECT_EQ(call.desSize, 0u);
        EXPECT_EQ(call.desHeight, 0);
        EXPECT_EQ(call.desStride, 0);
    }
}

/* Null output pointers are refused without a crash. */
TEST_F(ContentCropErrors, NullOutputPointersAreRefused) {
    const Page page = croptest::MakePage(64, 48, 1, 300, 0, 0, Rect{});
    long w = 0, h = 0, s = 0, status = 0;
    unsigned long size = 0;
    uint8_t* des = nullptr;
    // The first call has no place to return the output pointer; the second one lacks only the
    // width output.
    EXPECT_EQ(imva::JPGOvrJpegCrop(1, 1, 0, 0, page.pixels.data(), 0, 8, 0, 64, 48, 64, 300, 300, 0, 0, nullptr, &size,
                                   0, nullptr, &w, &h, &s, &status),
              -4003);
    EXPECT_EQ(status, -1013);
    EXPECT_EQ(imva::JPGOvrJpegCrop(1, 1, 0, 0, page.pixels.data(), 0, 8, 0, 64, 48, 64, 300, 300, 0, 0, &des, &size, 0,
                                   nullptr, nullptr, &h, &s, &status),
              -4003);
    EXPECT_EQ(status, -1013);
    // The second call did receive a valid output pointer, and it must still be null after the
    // refusal.
    EXPECT_EQ(des, nullptr);
}

/* A caller's buffer that is too small is refused rather than overrun. */
TEST_F(ContentCropErrors, ShortCallerBufferIsRefused) {
    const Page page = croptest::MakePage(64, 48, 3, 300, 0, 0, Rect{});
    Bytes small(100);
    uint8_t* des = small.data();
    long w = 0, h = 0, s = 0, status = 0;
    unsigned long size = 0;
    // The last argument gives the capacity of the caller's buffer. The page needs 192 * 48 = 9216
    // bytes and the buffer has 100, so the call must refuse before it writes.
    EXPECT_EQ(imva::JPGOvrJpegCrop(1, 0, 0, 0, page.pixels.data(), 0, 24, 1, 64, 48, 192, 300, 300, 0, 0, &des, &size,
                                   0, nullptr, &w, &h, &s, &status, small.size()),
              -4003);
    EXPECT_EQ(status, -1007);
    // The caller keeps its own buffer: the pointer is neither cleared nor replaced by a new
    // allocation.
    EXPECT_EQ(des, small.data());
}

}  // namespace
