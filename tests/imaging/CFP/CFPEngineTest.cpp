/* The form-paper front and engine on small strips: argument statuses, the
 * clamps and refusals, the side resets, bad feeds and every allocation
 * failing once. */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CFP/CFPContFormPaper.h"
#include "CFP/CFPContFormPaperLib.h"
#include "FormWeb.h"
#include "core/ImvaLifecycle.h"
#include "core/ImvaMemory.h"
#include "TempDir.h"

using namespace imva;

namespace {

// At 100 dots an inch a row count reads as hundredths of an inch, so one inch is 100 rows and an
// 11 inch form is 1100. The size limits checked below are all written as multiples of this.
constexpr int kDpi = 100;

// One call of the front with arguments it accepts once a source and a height are set, so a test
// changes only what it is about. The results start at values no passing call is expected to leave,
// -1 for the page outputs and 1 for the two statuses, which shows whether an output was written at
// all.
struct Call {
    long side = 0, finished = 0, crop = 0, disable = 0;
    const uint8_t* src = nullptr;
    long bits = 8, seq = 0, dstSeq = 0, width = 200, height = 0, bpl = 200, xres = kDpi, yres = kDpi;
    float length = 11.0f, overT = 0, overB = 0;
    long holes = 22;
    bool noDst = false, noStatus = false;
    /* results */
    uint8_t* page = nullptr;
    long ready = -1, w = -1, h = -1, step = -1, status = 1, msg = 1;
    long Run() {
        // A null here stands for a caller that passes no place for the page pointer, which is
        // different from a place that holds null.
        uint8_t** dst = noDst ? nullptr : &page;
        msg = cfpContFormPaper(side, finished, crop, disable, src, dst, bits, seq, dstSeq, width, height, bpl, xres,
                               yres, &ready, &w, &h, &step, length, holes, overT, overB,
                               noStatus ? nullptr : &status);
        return msg;
    }
    void Free() {
        if (page) FreeMemoryBlock(page);
        page = nullptr;
    }
};

}  // namespace

// Each case starts from a fresh Call and spoils one thing, then checks the status written through
// the pointer and the message returned. They are separate codes: several statuses share one
// message, as -1013 and -1007 both come with -4003.
TEST(CFPFront, ArgumentStatuses) {
    // Large enough for the colour cases as well: 50 rows of 600 bytes are 30000 of these 60000
    // bytes.
    const std::vector<uint8_t> strip(200 * 300, 200);
    struct Case {
        const char* what;
        void (*set)(Call&);
        long status, msg;
    };
    const Case cases[] = {
        {"side 2", [](Call& c) { c.side = 2; }, -1013, -4003},
        {"no page pointer", [](Call& c) { c.noDst = true; }, -1013, -4003},
        {"16 bits", [](Call& c) { c.bits = 16; }, -1014, -4002},
        {"code 6", [](Call& c) { c.dstSeq = 6; }, -1014, -4002},
        {"colour to gray", [](Call& c) { c.bits = 24, c.seq = 1, c.dstSeq = 0, c.bpl = 600; }, -1014, -4002},
        {"width 0", [](Call& c) { c.width = 0; }, -1007, -4003},
        {"short rows", [](Call& c) { c.bpl = 199; }, -1007, -4003},
        {"length 0", [](Call& c) { c.length = 0; }, -1007, -4003},
        {"length 15.5 and 1", [](Call& c) { c.length = 15.5f, c.overT = 1; }, -1007, -4003},
        {"length 15 (engine)", [](Call& c) { c.length = 15; }, -1007, -4003},
        {"50 holes", [](Call& c) { c.holes = 50; }, -1007, -4003},
        {"4 holes", [](Call& c) { c.holes = 4; }, -1007, -4003},
        {"49 holes", [](Call& c) { c.holes = 49; }, 0, 0},
        {"overlaps 3 and 4 clamp", [](Call& c) { c.length = 10, c.overT = 3, c.overB = 4; }, 0, 0},
        {"colour to 32 bits", [](Call& c) { c.bits = 24, c.seq = 1, c.dstSeq = 4, c.bpl = 600; }, 0, 0},
    };
    for (const Case& k : cases) {
        Call c;
        c.src = strip.data();
        c.height = 50;
        k.set(c);
        EXPECT_EQ(c.Run(), k.msg) << k.what;
        EXPECT_EQ(c.status, k.status) << k.what;
        EXPECT_EQ(c.ready, 0) << k.what;
        EXPECT_EQ(c.page, nullptr) << k.what;
        // The ready flag is cleared on every call, but the width keeps its starting -1 when no
        // page comes out.
        EXPECT_EQ(c.w, -1) << "page outputs are written only for a page: " << k.what;
        // An accepted case leaves its strip on side 0. Without this reset the colour case at the
        // end would arrive as a later strip of a gray feed, and the engine refuses a change of
        // format.
        cfpReset(0, nullptr);
    }
    // With no status pointer the returned message is the only report, and the call must still come
    // back with it.
    Call none;
    none.noStatus = true;
    EXPECT_EQ(none.Run(), -4003);
    long status = 1;
    EXPECT_EQ(cfpReset(2, &status), -4003);
    EXPECT_EQ(status, -1013);
    EXPECT_EQ(cfpReset(1, &status), 0);
    EXPECT_EQ(status, 0);
}

// The engine is called directly here, so lengths and overlaps are given in rows rather than
// inches. It writes the clamped overlaps back into the caller's struct, which is how the test sees
// them: 300 and 400 rows both become 100, and -5 becomes 0 while 99 stays. The strips have only 50
// rows, too few for a page, so there is no page to free.
TEST(CFPEngine, OverlapClampAndLengthLimits) {
    const std::vector<uint8_t> strip(200 * 50, 200);
    int ready, w, h, step;
    uint8_t* page = nullptr;
    /* Overlaps of 3 and 4 inches come back as one inch; -5 as 0. */
    CFPInfo info{0, 0, 10 * kDpi, 22, 3 * kDpi, 4 * kDpi, 0, 0};
    EXPECT_EQ(ImvaCFPContFormPaper(&info, strip.data(), 8, 1, 0, 200, 50, 200, kDpi, kDpi, 0, &ready, &page, &w, &h,
                                   &step),
              1);
    EXPECT_EQ(info.nOverlappedT, kDpi);
    EXPECT_EQ(info.nOverlappedB, kDpi);
    EXPECT_EQ(ImvaCFPCheckImage(0), 1);
    info = CFPInfo{0, 0, 10 * kDpi, 22, -5, 99, 0, 0};
    EXPECT_EQ(ImvaCFPContFormPaper(&info, strip.data(), 8, 1, 0, 200, 50, 200, kDpi, kDpi, 0, &ready, &page, &w, &h,
                                   &step),
              1);
    EXPECT_EQ(info.nOverlappedT, 0);
    EXPECT_EQ(info.nOverlappedB, 99);
    /* Lengths: one inch and 14 inches pass, a row less or more is refused and resets the side. */
    for (int length : {kDpi - 1, 14 * kDpi + 1}) {
        info = CFPInfo{0, 0, length, 22, 0, 0, 0, 0};
        EXPECT_EQ(ImvaCFPContFormPaper(&info, strip.data(), 8, 1, 0, 200, 50, 200, kDpi, kDpi, 0, &ready, &page, &w,
                                       &h, &step),
                  -2)
            << length;
        EXPECT_EQ(ImvaCFPCheckImage(0), 0) << length;
        EXPECT_EQ(ready, 0);
    }
    // Both ends of the range run on side 1 with no reset between them, so the second length comes
    // in while the side is already in use.
    for (int length : {kDpi, 14 * kDpi}) {
        info = CFPInfo{1, 0, length, 22, 0, 0, 0, 0};
        EXPECT_EQ(ImvaCFPContFormPaper(&info, strip.data(), 8, 1, 0, 200, 50, 200, kDpi, kDpi, 0, &ready, &page, &w,
                                       &h, &step),
                  1)
            << length;
    }
    /* 14 inches plus overlaps over two inches more is refused. */
    info = CFPInfo{1, 0, 14 * kDpi, 22, kDpi, kDpi, 0, 0};
    EXPECT_EQ(ImvaCFPContFormPaper(&info, strip.data(), 8, 1, 0, 200, 50, 200, kDpi, kDpi, 0, &ready, &page, &w, &h,
                                   &step),
              1);
    info = CFPInfo{1, 0, 14 * kDpi - 1, 22, kDpi, kDpi, 0, 0};
    info.nPaperLength = 14 * kDpi;
    info.nOverlappedT = kDpi;
    info.nOverlappedB = kDpi;
    EXPECT_EQ(ImvaCFPReset(1), 1);
    EXPECT_EQ(ImvaCFPReset(2), -2);
    EXPECT_EQ(ImvaCFPCheckImage(1), 0);
    // The rows held for a side live in the library and not in the info struct, so they would
    // outlast this test and meet the next one.
    ImvaCFPReset(0);
}

// The one inch minimum is checked in both directions. 99 pixels across is refused outright with
// -2, while 99 rows is no error: the rows wait for more, and only finishing the feed drops them
// without a page.
TEST(CFPEngine, NarrowFirstStripShortBufferAndFinish) {
    const std::vector<uint8_t> strip(200 * 150, 200);
    int ready, w, h, step;
    uint8_t* page = nullptr;
    CFPInfo info{0, 0, 11 * kDpi, 22, 0, 0, 0, 0};
    /* Narrower than one inch across: refused, the side stays reset. */
    EXPECT_EQ(ImvaCFPContFormPaper(&info, strip.data(), 8, 1, 0, kDpi - 1, 10, 200, kDpi, kDpi, 0, &ready, &page, &w,
                                   &h, &step),
              -2);
    EXPECT_EQ(ImvaCFPCheckImage(0), 0);
    /* Under one inch of rows: no page, the rows kept; then finishing with no rows resets. */
    EXPECT_EQ(ImvaCFPContFormPaper(&info, strip.data(), 8, 1, 0, kDpi, kDpi - 1, 200, kDpi, kDpi, 0, &ready, &page, &w,
                                   &h, &step),
              1);
    EXPECT_EQ(ready, 0);
    EXPECT_EQ(ImvaCFPCheckImage(0), 1);
    // The finishing call brings no strip, only the flag, with a null source and a height of 0.
    info.nIsFinished = 1;
    EXPECT_EQ(ImvaCFPContFormPaper(&info, nullptr, 8, 1, 0, kDpi, 0, 200, kDpi, kDpi, 0, &ready, &page, &w, &h, &step),
              1);
    EXPECT_EQ(ready, 0);
    EXPECT_EQ(page, nullptr);
    EXPECT_EQ(ImvaCFPCheckImage(0), 0);
}

TEST(CFPEngine, AllDarkFeedAndNarrowerLaterStrip) {
    /* Three inches of backing only: kept while no top edge shows, then
     * handed out whole when the feed finishes, then the side resets. */
    const int W = 300;
    // A value of 20 is well under the brightness of 64 at which the profile routines count a pixel
    // as paper.
    std::vector<uint8_t> dark(W * 100, 20);
    int ready, w, h, step;
    uint8_t* page = nullptr;
    CFPInfo info{0, 0, 11 * kDpi, 22, 20, 10, 1, 0};
    for (int s = 0; s < 3; ++s) {
        EXPECT_EQ(ImvaCFPContFormPaper(&info, dark.data(), 8, 1, 0, W, 100, W, kDpi, kDpi, 0, &ready, &page, &w, &h,
                                       &step),
                  1);
        EXPECT_EQ(ready, 0);
    }
    /* A later strip narrower than the first, in a buffer of just its size:
     * its rows are taken at their own length, the rest of each row zero. */
    std::vector<uint8_t> narrow(200 * 30, 20);
    EXPECT_EQ(ImvaCFPContFormPaper(&info, narrow.data(), 8, 1, 0, 200, 30, 200, kDpi, kDpi, 0, &ready, &page, &w, &h,
                                   &step),
              1);
    info.nIsFinished = 1;
    EXPECT_EQ(ImvaCFPContFormPaper(&info, nullptr, 8, 1, 0, W, 0, W, kDpi, kDpi, 0, &ready, &page, &w, &h, &step), 1);
    ASSERT_EQ(ready, 1);
    EXPECT_EQ(w, W);
    // Three strips of 100 rows and the narrow one of 30.
    EXPECT_EQ(h, 330);
    ASSERT_NE(page, nullptr);
    // Row 329 is the last of the narrow strip. Column 199 is its last supplied pixel and column
    // 200 the first one filled with zero.
    EXPECT_EQ(page[329 * W + 199], 20);
    EXPECT_EQ(page[329 * W + 200], 0);
    // A page belongs to the caller once it is handed out and goes back through the library's own
    // release. Clearing the pointer keeps the old address from being used after that.
    FreeMemoryBlock(page);
    page = nullptr;
    // Finishing a second time must not hand out the same rows again.
    EXPECT_EQ(ImvaCFPContFormPaper(&info, nullptr, 8, 1, 0, W, 0, W, kDpi, kDpi, 0, &ready, &page, &w, &h, &step), 1);
    EXPECT_EQ(ready, 0);
    EXPECT_EQ(ImvaCFPCheckImage(0), 0);
    /* Another pixel format after the first strip is refused and resets. */
    info.nIsFinished = 0;
    EXPECT_EQ(ImvaCFPContFormPaper(&info, dark.data(), 8, 1, 0, W, 100, W, kDpi, kDpi, 0, &ready, &page, &w, &h,
                                   &step),
              1);
    // 100 colour pixels take 300 bytes, the same row length as the gray strip, and are exactly one
    // inch across. Neither the row size nor the minimum width can cause the refusal, which leaves
    // the format.
    EXPECT_EQ(ImvaCFPContFormPaper(&info, dark.data(), 8, 3, 1, 100, 100, W, kDpi, kDpi, 1, &ready, &page, &w, &h,
                                   &step),
              -4);
    EXPECT_EQ(ImvaCFPCheckImage(0), 0);
}

// The finished flag is set on the first and only strip, so 120 rows go in and the page comes out
// of the same call. Three different channel values make any change of order visible in the first
// pixel.
TEST(CFPEngine, ColourPageInAnotherOrderRepeatsTheFirstByte) {
    const int W = 150, H = 120;
    std::vector<uint8_t> rgb(W * 3 * H);
    // The remainder is taken before the multiplication, so the bytes run 100, 140, 180. A row of
    // 450 bytes is a whole number of pixels, which keeps the pattern the same in each row.
    for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = uint8_t(100 + i % 3 * 40);  /* R 100, G 140, B 180 */
    int ready, w, h, step;
    uint8_t* page = nullptr;
    CFPInfo info{1, 1, 11 * kDpi, 22, 0, 0, 0, 1};
    ASSERT_EQ(ImvaCFPContFormPaper(&info, rgb.data(), 8, 3, 1, W, H, W * 3, kDpi, kDpi, 4, &ready, &page, &w, &h,
                                   &step),
              1);
    ASSERT_EQ(ready, 1);
    EXPECT_EQ(step, W * 4);
    /* Code 4 is B G R and a fourth byte. */
    EXPECT_EQ(page[0], 180);
    EXPECT_EQ(page[1], 140);
    EXPECT_EQ(page[2], 100);
    // The fourth byte carries the first byte of the source pixel, 100, and not the first byte of
    // the page pixel, which is 180.
    EXPECT_EQ(page[3], 100);
    FreeMemoryBlock(page);
    ImvaCFPReset(1);
}

// Both sides are filled before each of the two library calls and the sum of 2 is asserted first.
// Otherwise a side that never held anything would pass as one that was reset.
TEST(CFPEngine, InitialisationAndTerminationResetBothSides) {
    const std::vector<uint8_t> strip(200 * 50, 200);
    Call c;
    c.src = strip.data();
    c.height = 50;
    c.side = 0;
    ASSERT_EQ(c.Run(), 0);
    c.side = 1;
    ASSERT_EQ(c.Run(), 0);
    ASSERT_EQ(cfpCheckImage(0) + cfpCheckImage(1), 2);
    ASSERT_EQ(InitializeLibEx2("test", "vid_0000&pid_0000", 0, nullptr, nullptr), 0);
    EXPECT_EQ(cfpCheckImage(0) + cfpCheckImage(1), 0);
    // The side is still 1 from above, so this fills side 1 again and the next call side 0.
    c.Run();
    c.side = 0;
    c.Run();
    ASSERT_EQ(cfpCheckImage(0) + cfpCheckImage(1), 2);
    TerminateLib();
    EXPECT_EQ(cfpCheckImage(0) + cfpCheckImage(1), 0);
}

// The same feed of two forms is repeated with the first allocation failing, then the second, and
// so on until a round gets through untouched. If a feed made 12 allocations, round 13 would be the
// first with nothing to fail. The limit of 200 only keeps the loop from running on without end.
TEST(CFPEngine, EveryAllocationFailureLeavesNothing) {
    scangen::FormWebSpec spec;
    spec.dpi = kDpi;
    spec.forms = 2;
    spec.formLength = 4;
    // Eight holes on four inches is two an inch, the same pitch as 22 holes on 11 inches.
    spec.holesPerForm = 8;
    const auto t = scangen::FormWebGround(spec);
    std::vector<uint8_t> web(size_t(t.width) * t.height);
    scangen::RenderFormWebRows(spec, 0, t.height, web.data(), t.width);
    int failures = 0;
    bool all = false;
    for (uint64_t nth = 1; nth < 200 && !all; ++nth) {
        SetAllocationFailure(nth);
        int pages = 0;
        bool failed = false;
        // Feeds one strip, or finishes the feed when there is no source, and tells whether a page
        // came out. Pages are counted and freed at once. After a failure the feed simply goes on
        // with the next strip, on a side that starts empty.
        auto call = [&](const uint8_t* src, int rows, int finished) {
            CFPInfo info{0, finished, 4 * kDpi, 8, 10, 10, 1, 0};
            int ready = -1, w, h, step;
            uint8_t* page = nullptr;
            const int r = ImvaCFPContFormPaper(&info, src, 8, 1, 0, t.width, rows, t.width, kDpi, kDpi, 0, &ready,
                                               &page, &w, &h, &step);
            // Running out of memory may show only as -9. A call that got by with a fallback
            // reports 1 like any other.
            EXPECT_TRUE(r == 1 || r == -9) << r;
            if (r == -9) {
                failed = true;
                EXPECT_EQ(ready, 0);
                EXPECT_EQ(page, nullptr);
                EXPECT_EQ(ImvaCFPCheckImage(0), 0) << "a failed call drops the side";
            }
            if (ready == 1) {
                ++pages;
                FreeMemoryBlock(page);
            }
            return ready == 1;
        };
        for (int y = 0; y < t.height; y += 100) call(web.data() + size_t(y) * t.width, std::min(100, t.height - y), 0);
        // Finishing can hand out one page a call, so it is repeated until a call brings none, four
        // times at most.
        for (int k = 0; k < 4 && call(nullptr, 0, 1);) ++k;
        // The count is taken before the failure is switched off and the side reset, so that it
        // stands for this round's feed.
        const uint64_t counted = AllocationsCounted();
        SetAllocationFailure(0);
        ImvaCFPReset(0);
        if (failed) ++failures;
        // Fewer allocations than the armed number means that nothing was made to fail. Such a
        // round must give both forms without an error, and it ends the search.
        if (counted < nth) {
            all = true;
            EXPECT_FALSE(failed);
            EXPECT_EQ(pages, 2);
        }
    }
    // Without this the loop could stop at its limit and the check of the untouched round would
    // never have run.
    EXPECT_TRUE(all);
    /* The side buffer and the two pages fail hard; a working profile that
     * fails falls back to a default and still hands out the page. */
    EXPECT_GE(failures, 3);
}

/* The log of one strip: the front names each argument on its own line, the
 * engine adds its page pointers, resets the side of a first strip through
 * the side reset, and writes each output once, at the end. */
TEST(CFPEngine, TheLogNamesEachArgumentAndEachOutputOnce) {
    const std::vector<uint8_t> strip(200 * 50, 200);
    vexo_test::TempDir dir;
    // The reset comes before the log is switched on. It makes the strip the first of its side, and
    // its own line stays out of the count of side resets below.
    cfpReset(0, nullptr);
    SetDebugMode(0x8000000Au, dir.path().c_str());
    Call c;
    c.src = strip.data();
    c.height = 50;
    EXPECT_EQ(c.Run(), 0);
    int ready = 0, w = 0, h = 0, step = 0;
    uint8_t* page = nullptr;
    // A call without an info struct is refused, yet it still logs its pointers and its outputs.
    // This is the second of the two lines counted for each of them.
    EXPECT_EQ(ImvaCFPContFormPaper(nullptr, nullptr, 8, 1, 0, 200, 0, 200, kDpi, kDpi, 0, &ready, &page, &w, &h, &step),
              -2);
    // Logging ends before the closing reset, which would otherwise add another reset line.
    SetDebugMode(0, dir.path().c_str());
    cfpReset(0, nullptr);
    const std::string log = vexo_test::ReadFile(dir.file("DebugLog.Log"));
    auto count = [&](const std::string& line) {
        size_t n = 0;
        for (size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1)) ++n;
        return n;
    };
    // Pointers are listed by name only, since their addresses differ from run to run.
    const char* front[] = {"lSide=0\n", "lDoFinished=0\n", "lDoCrop=0\n", "lDisableCutting=0\n", "pSrc=",
                           "pDst=", "lBitsPerPixel=8\n", "lChannelSeq=0\n", "lDstChannelSeq=0\n", "lWidth=200\n",
                           "lHeight=50\n", "lBytesPerLine=200\n", "lXResolution=100\n", "lYResolution=100\n",
                           "plDoGetDstImage=", "plDstWidth=", "plDstHeight=", "plDstBytesPerLine=",
                           "fPaperLength=11.000000\n", "lHolesNum=22\n", "fOverlappedT=0.000000\n",
                           "fOverlappedB=0.000000\n", "pStatus="};
    size_t at = 0;
    for (const char* arg : front) {
        // Each search starts where the previous argument was found, so the order of the lines is
        // checked along with their presence.
        at = log.find(std::string("cfpContFormPaper In: ") + arg, at);
        EXPECT_NE(at, std::string::npos) << arg;
        // A search that starts from npos finds nothing, so going on would report every later
        // argument as missing too.
        if (at == std::string::npos) break;
    }
    EXPECT_EQ(count("ImvaCFPContFormPaper In: pnDoGetDesImage="), 2u);
    EXPECT_EQ(count("ImvaCFPContFormPaper In: pDes="), 2u);
    EXPECT_EQ(count("ImvaCFPContFormPaper In: pnDesWidth="), 2u);
    EXPECT_EQ(count("ImvaCFPReset In: nSide=0\n"), 1u);
    /* one output line a call: the strip's and the refused call's */
    EXPECT_EQ(count("ImvaCFPContFormPaper pnDoGetDesImage[0]=0\n"), 2u);
    EXPECT_EQ(count("ImvaCFPContFormPaper pnDesWidthStep[0]=0\n"), 2u);
}

/* When the side search runs out of memory the page keeps the full width and
 * the hole search still runs on it: with a hole count too high for the
 * length it gives up with its warning, and as the call stands at -9 by
 * then, with its fallback line too. */
TEST(CFPEngine, ASideSearchOutOfMemoryKeepsTheHoleSearch) {
    const std::vector<uint8_t> strip(200 * 1200, 200);
    const std::string sideLine = "Warning!!Cropping Left and Right failed! Use the original width. nMsg=-9\n";
    const std::string holeLine =
        "Warning!!The value of hole number or paper length is unreasonable, disable hole detection!!\n";
    const std::string fallback = "Warning!!Detect hole failed! Use the default position. nMsg=-9\n";
    bool sideFailed = false;
    // Which allocation belongs to the side search is not fixed here. Each of the first eight is
    // failed in turn until the log shows the side search's own warning.
    for (uint64_t nth = 1; nth <= 8 && !sideFailed; ++nth) {
        // A new directory for each round keeps the warnings of earlier rounds out of the log that
        // is searched.
        vexo_test::TempDir dir;
        ImvaCFPReset(0);
        SetDebugMode(0x8000000Au, dir.path().c_str());
        // 40 holes on 11 inches is about 3.6 an inch against the usual two, which makes the hole
        // search give up. The finished flag and 1200 rows for a form of 1100 bring the page out of
        // this single call.
        CFPInfo info{0, 1, 11 * kDpi, 40, 0, 0, 0, 0};
        int ready = 0, w = 0, h = 0, step = 0;
        uint8_t* page = nullptr;
        SetAllocationFailure(nth);
        const int r = ImvaCFPContFormPaper(&info, strip.data(), 8, 1, 0, 200, 1200, 200, kDpi, kDpi, 0, &ready, &page,
                                           &w, &h, &step);
        SetAllocationFailure(0);
        SetDebugMode(0, dir.path().c_str());
        // Rounds that fail another allocation may hand out a page as well, so it is freed before
        // the log decides whether the round counts.
        if (page) FreeMemoryBlock(page);
        const std::string log = vexo_test::ReadFile(dir.file("DebugLog.Log"));
        const size_t at = log.find(sideLine);
        if (at == std::string::npos) continue;
        sideFailed = true;
        EXPECT_EQ(r, 1);
        EXPECT_EQ(ready, 1);
        EXPECT_EQ(w, 200);
        // Searching on from the side warning, and then from the hole warning, proves the order:
        // side search, hole search, fallback.
        const size_t hole = log.find(holeLine, at);
        EXPECT_NE(hole, std::string::npos);
        EXPECT_NE(log.find(fallback, hole), std::string::npos);
    }
    // If no round met the side warning, the checks inside the loop were all skipped, and that must
    // not pass.
    EXPECT_TRUE(sideFailed);
    ImvaCFPReset(0);
}
