// Every allocation of a form-line removal failing in turn: the call reports
// a lack of memory (or, where a failing step only skips an object, success),
// and no tracked toolkit block is left behind (LeakSanitizer checks the
// library blocks when the test ends).
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "FLR/FLRAnalysis.h"
#include "FLR/FLRMain.h"
#include "FLR/FLRObjectSteps.h"
#include "FLR/FLRLineObject.h"
#include "FLRListFixture.h"
#include "core/ImvaMemory.h"
#include "Imvara.h"
#include "RuledForm.h"
#include "TempDir.h"
#include "core/ImvaLifecycle.h"
#include "Zek/Zek.h"

using namespace imva;
using namespace textpages;

namespace {

/* A small table with text touching its rules keeps the sweep short but
 * takes the page through the object, line and partial analyses. */
RuledForm SmallForm() {
    RuledFormSpec s;
    s.dpi = 200;
    s.widthMm = 50;
    s.heightMm = 40;
    s.style = RuleStyle::Thick;
    return MakeRuledForm(s);
}

/* The partial-object analysis of a piece of three rules 20 pixels apart,
 * which shears it once, with the nth allocation failing: its status, and in
 * *completed whether it ran to its end without reaching that allocation. */
int AnalysePieceFailingAt(uint64_t nth, bool horizontal, uint32_t seed, bool* completed) {
    const int w = horizontal ? flrtest::kRuleLength + 60 : 100, h = horizontal ? 100 : flrtest::kRuleLength + 60;
    flrtest::Page page(w, h, 128);
    page.image.wXResolution = page.image.wYResolution = 200;
    flrtest::Ladder(page, 3, horizontal, 1, 20);
    flrtest::Analysis an(seed, 3, horizontal, 20);
    const FLRLineOptions options{3, -1};
    const zek_s_Rect box = an.Box();
    int32_t pieces = 0;
    SetAllocationFailure(nth);
    const int s = FLRAnalysePartialObject(&page.image, &an.work, &an.params, &options, &box, 1, 2, &an.object, 1,
                                          &pieces, &an.buffers);
    const uint64_t counted = AllocationsCounted();
    SetAllocationFailure(0);
    *completed = s == 0 && counted < nth;
    return s;
}

}  // namespace

TEST(FLRAllocationFailure, FLRmainReportsLowMemoryAndReleasesEverything) {
    const RuledForm f = SmallForm();
    int failures = 0;
    bool completed = false;
    for (uint64_t nth = 1; nth < 5000 && !completed; ++nth) {
        uint8_t* out = nullptr;
        uint16_t stride = 0;
        SetAllocationFailure(nth);
        const long s = FLRmain(f.bits.data(), f.width, f.height, int32_t(f.bytesPerLine), uint16_t(f.dpi), &out,
                               &stride, 3, -1);
        const uint64_t counted = AllocationsCounted();
        SetAllocationFailure(0);
        completed = s == 0 && counted < nth;  // every allocation of the call has failed once
        EXPECT_EQ(ZekTrackedBlocks(kZekModuleFormLines), 0u) << "at " << nth;
        if (nth == 1) {
            EXPECT_EQ(out, nullptr) << "the output page itself failed";
        }
        FreeMemoryBlock(out);
        if (s != 0) {
            ++failures;
            EXPECT_EQ(s, -2) << "at " << nth;
        }
    }
    EXPECT_TRUE(completed);
    EXPECT_GT(failures, 10);
}

TEST(FLRAllocationFailure, ExportMapsLowMemoryToItsStatus) {
    const RuledForm f = SmallForm();
    int failures = 0;
    bool completed = false;
    for (uint64_t nth = 1; nth < 5000 && !completed; ++nth) {
        NIDATA ni;
        std::memset(&ni, 0, sizeof ni);
        ni.InImage.ScanMode = 1;
        ni.InImage.Pixel = uint32_t(f.width);
        ni.InImage.Line = uint32_t(f.height);
        ni.InImage.BytesPerLine = f.bytesPerLine;
        ni.InImage.XRes = ni.InImage.YRes = 200;
        ni.OutImage.FormLineRemoval.byteLineTypeBeRemoved = 1;
        ni.OutImage.FormLineRemoval.sLinePixelLengthIn300Dpi = -1;
        uint8_t* out = nullptr;
        long status = 99;
        SetAllocationFailure(nth);
        const long r = FormLinesRemoval(f.bits.data(), &out, &ni, nullptr, &status);
        const uint64_t counted = AllocationsCounted();
        SetAllocationFailure(0);
        completed = r == 0 && counted < nth;
        EXPECT_EQ(ZekTrackedBlocks(kZekModuleFormLines), 0u) << "at " << nth;
        FreeMemoryBlock(out);
        if (r != 0) {
            ++failures;
            EXPECT_EQ(r, -4001) << "at " << nth;
            EXPECT_EQ(status, -1012) << "at " << nth;
        } else {
            EXPECT_EQ(status, 0) << "at " << nth;
        }
    }
    EXPECT_TRUE(completed);
    EXPECT_GT(failures, 10);
}

/* Three parallel rules joined at one end make a group of lines whose
 * object is sheared twice: when either shear or the box search after it
 * fails, the analysis reports the lack of memory instead of reading the
 * sheared copy it did not get, in both directions. */
TEST(FLRAllocationFailure, AGroupsShearsFailingInTurn) {
    for (const bool horizontal : {true, false}) {
        const int length = 600, w = horizontal ? length + 60 : 100, h = horizontal ? 100 : length + 60;
        bool completed = false;
        int failures = 0;
        for (uint64_t nth = 1; nth < 2000 && !completed; ++nth) {
            flrtest::Page page(w, h, 128);
            page.image.wXResolution = page.image.wYResolution = 200;
            for (int k = 0; k < 3; ++k) {
                if (horizontal) page.Fill(30, 30 + length - 1, 20 + 14 * k, 21 + 14 * k, 0);
                else page.Fill(20 + 14 * k, 21 + 14 * k, 30, 30 + length - 1, 0);
            }
            if (horizontal) page.Fill(30, 31, 20, 49, 0);
            else page.Fill(20, 49, 30, 31, 0);
            FLRParams params;
            FLRFillParams(&params, 200);
            const FLRLineOptions options{3, -1};
            SetAllocationFailure(nth);
            const int s = FLRAnalyseObjects(&page.image, &params, &options);
            const uint64_t counted = AllocationsCounted();
            SetAllocationFailure(0);
            completed = s == 0 && counted < nth;
            EXPECT_EQ(ZekTrackedBlocks(kZekModuleFormLines), 0u) << "at " << nth;
            if (s != 0) {
                ++failures;
                EXPECT_EQ(s, -2) << "at " << nth;
            }
        }
        EXPECT_TRUE(completed) << horizontal;
        EXPECT_GT(failures, 3) << horizontal;
    }
}

/* The same for a piece of three rules 20 pixels apart under the
 * partial-object analysis, which shears it once: a failing shear or box
 * search is reported, never read. */
TEST(FLRAllocationFailure, APiecesShearFailingInTurn) {
    for (const bool horizontal : {true, false}) {
        bool completed = false;
        int failures = 0;
        for (uint64_t nth = 1; nth < 2000 && !completed; ++nth) {
            const int s = AnalysePieceFailingAt(nth, horizontal, 0xa11f, &completed);
            EXPECT_EQ(ZekTrackedBlocks(kZekModuleFormLines), 0u) << "at " << nth;
            if (s != 0) {
                ++failures;
                EXPECT_EQ(s, -2) << "at " << nth;
            }
        }
        EXPECT_TRUE(completed) << horizontal;
        EXPECT_GT(failures, 3) << horizontal;
    }
}

/* The analysis source lines of a piece's failing calls logged with -2 in
 * this part of the log. */
std::set<int> LoggedLowMemoryLines(const std::string& log, size_t from) {
    static const std::string head = "[FLRanalysis.c:", tail = "]\n Return ERROR = -2\n";
    std::set<int> lines;
    for (size_t at = log.find(head, from); at != std::string::npos; at = log.find(head, at + 1)) {
        const size_t end = log.find(']', at);
        if (log.compare(end, tail.size(), tail) == 0) lines.insert(std::stoi(log.substr(at + head.size())));
    }
    return lines;
}

/* The same pieces with the library log on: when the marking of the raw
 * projection along the removed lines fails (its marks grow for the first
 * time there), the piece's analysis logs the failure with its line and
 * reports the lack of memory instead of success. A horizontal group logs
 * only the lines of its checked calls; a vertical group also reports its
 * own marking, band test, gaps, shear and box search, whose failure would
 * leave it reading marks and a copy that this angle did not make. */
TEST(FLRAllocationFailure, APiecesCrossBandMarkingFailureIsReported) {
    const std::set<int> checked = {2124, 2152, 2163, 2250, 2261, 2269, 2289, 2308, 2321, 2339, 2375, 2383, 2393,
                                   2406, 2418, 2425, 2437, 2477, 2486, 2494, 2572, 2584, 2593, 2600, 2611, 2618,
                                   2723, 2730, 2771, 2784};
    vexo_test::TempDir dir;
    imva::SetDebugMode(1, dir.path().c_str());
    for (const bool horizontal : {true, false}) {
        /* Three rules, so the bands are marked at the widest gap. */
        const std::string line = horizontal ? "[FLRanalysis.c:2477]\n Return ERROR = -2\n"
                                            : "[FLRanalysis.c:2584]\n Return ERROR = -2\n";
        bool completed = false;
        int reported = 0, own = 0;
        size_t seen = 0;
        for (uint64_t nth = 1; nth < 2000 && !completed; ++nth) {
            const int s = AnalysePieceFailingAt(nth, horizontal, 0xa120, &completed);
            const std::string log = vexo_test::ReadFile(dir.file("DebugLog.Log"));
            const bool marked = log.find(line, seen) != std::string::npos;
            for (int l : LoggedLowMemoryLines(log, seen)) {
                EXPECT_EQ(s, -2) << "at " << nth << " line " << l;
                if (checked.count(l) == 0) ++own;
            }
            seen = log.size();
            if (marked) ++reported;
        }
        EXPECT_TRUE(completed) << horizontal;
        EXPECT_EQ(reported, 1) << horizontal;
        if (horizontal) EXPECT_EQ(own, 0);
        else EXPECT_GT(own, 0);
    }
    imva::SetDebugMode(0, dir.path().c_str());
}

/* Two vertical strokes 300 pixels long between two removed horizontal
 * lines, as the bands crossing those lines, with fresh position arrays. */
struct CrossStrokes {
    static constexpr int kLeft[2] = {30, 80};
    flrtest::Page page{120, 340, 128};
    flrtest::Analysis an{0xa121, 2, true};
    FLRObject& o = an.object;
    const FLRLineOptions options{3, -1};
    CrossStrokes() {
        page.image.wXResolution = page.image.wYResolution = 200;
        for (int x : kLeft) page.Fill(x, x + 2, 20, 319, 1);
        page.Fill(20, 100, 17, 19, 64);
        page.Fill(20, 100, 320, 322, 64);
        o.iLeft = 30, o.iRight = 82, o.iTop = 20, o.iBottom = 319;
        o.iWidth = 53, o.iHeight = 300, o.iPixelNumber = 2 * 3 * 300;
        const zek_s_Rect box{o.iLeft, o.iRight, o.iTop, o.iBottom};
        EXPECT_EQ(ZekSkewProjection(kZekModuleFormLines, &page.image, &box, 0, 1, 1,
                                    &o.zek_s_Projection_ProjectToHorAxis, &o.zek_s_Offsets_ProjectToHorAxis,
                                    &o.zek_s_Projection_ProjectToVerAxis, &o.zek_s_Offsets_ProjectToVerAxis, 3),
                  0);
        EXPECT_GE(FLRGetObjectLength(&o, 1, 0), 0);
        EXPECT_GE(FLRGetObjectLength(&o, 2, 0), 0);
    }
    /* Marks along x from a profile whose first `n` columns are full. */
    void Mark(int n) {
        zek_s_Buf& profile = o.zek_s_Projection_ProjectToHorAxis;
        const int32_t count = profile.iDataNumber;
        profile.iDataNumber = n;
        EXPECT_EQ(FLRMarkCandidateLines(&profile, &o.zek_s_CandidateMarks_ProjectToHorAxis, 100, 1, 1), 0);
        profile.iDataNumber = count;
    }
    int Trace(bool stop, uint64_t failAt) {
        const FLRPage pg{&page.image, &an.params, &options, &an.work, &an.buffers};
        SetAllocationFailure(failAt);
        const int s = FLRTraceCrossBands(pg, &o, 1, kFLRHorizontal, 100, 53, stop, {});
        SetAllocationFailure(0);
        return s;
    }
    /* Whether stroke k was removed whole (else it must be untouched). */
    bool Removed(int k) {
        int removed = 0, left = 0;
        for (int y = 20; y <= 319; ++y)
            for (int x = kLeft[k]; x <= kLeft[k] + 2; ++x) {
                removed += page.At(x, y) == 64;
                left += page.At(x, y) == 1;
            }
        EXPECT_TRUE((removed == 900 && left == 0) || (removed == 0 && left == 900)) << removed << " " << left;
        return removed == 900;
    }
};

/* With the marks already grown, the first allocation of the tracing is the
 * first band's: the second band is still traced and removed, unless the
 * caller asks the tracing to stop at a failing band. */
TEST(FLRAllocationFailure, ACrossBandWhoseTraceFailsIsSkipped) {
    for (const bool stop : {false, true}) {
        for (const bool fail : {false, true}) {
            CrossStrokes c;
            c.Mark(53);
            const int s = c.Trace(stop, fail ? 1 : 0);
            EXPECT_EQ(s, fail && stop ? -2 : 0) << stop << fail;
            EXPECT_EQ(c.Removed(0), !fail) << stop << fail;
            EXPECT_EQ(c.Removed(1), !fail || !stop) << stop << fail;
        }
    }
}

/* Marks left from a shorter profile hold the first stroke only: when they
 * cannot grow to this profile, the tracing ends with the lack of memory and
 * traces no band from them, whichever way it treats a failing band. */
TEST(FLRAllocationFailure, ACrossMarkingThatCannotGrowTracesNothing) {
    for (const bool stop : {false, true}) {
        CrossStrokes c;
        c.Mark(20);
        EXPECT_EQ(c.Trace(stop, 1), -2) << stop;
        EXPECT_FALSE(c.Removed(0)) << stop;
        EXPECT_FALSE(c.Removed(1)) << stop;
        EXPECT_EQ(c.o.iDecidedPixelNumber, 0);
    }
}

/* A frame as the piece of a line group (flag 2), which goes straight to
 * the lines of both directions: when a marking of its profiles cannot
 * grow, the piece reports the lack of memory (logged with a line of its
 * own) instead of counting marks it did not make. */
TEST(FLRAllocationFailure, APiecesFrameMarkingFailureIsReported) {
    vexo_test::TempDir dir;
    imva::SetDebugMode(1, dir.path().c_str());
    bool completed = false;
    int own = 0;
    size_t seen = 0;
    for (uint64_t nth = 1; nth < 2000 && !completed; ++nth) {
        flrtest::Page page(700, 140, 128);
        page.image.wXResolution = page.image.wYResolution = 200;
        page.Fill(30, 629, 20, 21, 1);
        page.Fill(30, 629, 100, 101, 1);
        page.Fill(30, 31, 20, 101, 1);
        page.Fill(628, 629, 20, 101, 1);
        int s = 0;
        uint64_t counted = 0;
        {
            flrtest::Analysis an(0xa122, 2, true);
            FLRObject& o = an.object;
            o.iLeft = 30, o.iRight = 629, o.iTop = 20, o.iBottom = 101;
            o.iWidth = 600, o.iHeight = 82, o.iPixelNumber = 2 * 2 * 600 + 2 * 2 * 78;
            o.wObjectFlags = 2;
            const FLRLineOptions options{3, -1};
            const zek_s_Rect box = an.Box();
            int32_t pieces = 0;
            SetAllocationFailure(nth);
            s = FLRAnalysePartialObject(&page.image, &an.work, &an.params, &options, &box, 1, 2, &an.object, 1,
                                        &pieces, &an.buffers);
            counted = AllocationsCounted();
            SetAllocationFailure(0);
        }
        completed = s == 0 && counted < nth;
        EXPECT_EQ(ZekTrackedBlocks(kZekModuleFormLines), 0u) << "at " << nth;
        const std::string log = vexo_test::ReadFile(dir.file("DebugLog.Log"));
        for (int l : LoggedLowMemoryLines(log, seen)) {
            EXPECT_EQ(s, -2) << "at " << nth << " line " << l;
            if (l < 2095) ++own;
        }
        seen = log.size();
    }
    imva::SetDebugMode(0, dir.path().c_str());
    EXPECT_TRUE(completed);
    EXPECT_GT(own, 0);
}
