/* The pipeline's window drawing, contour collection, window recognition
 * and pass loop against their first version (tests/imaging/AO/reference),
 * exactly: the raster and the foreground check of every window at its own
 * range, its complement and swept ranges; the points, contour records and
 * trace marks of both collections; the votes, signature match lists and
 * decisions of window after window; the signature match lists filling up;
 * and whole runs (degree and log) in modes 0, 1 and 8 (and 2 and 4 with
 * their areas) on one thread and on eight, the swept ranges on each side
 * of 300 dpi, and runs decided only after the threads have joined in. The pages: text in gray, colour and
 * four-byte colour, a halftone, random noise, odd widths, padded 1-bit
 * rows and a 600 dpi page (sampling step 2). */
#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "AO/AOContourPositionRecognition.h"
#include "AO/AOPreprocess.h"
#include "AOTestSupport.h"
#include "AO/AOanalysis.h"
#include "core/ImvaMemory.h"
#include "TextPage.h"
#include "reference/AOPipelineReference.h"
#include "reference/AORecognizerReference.h"

namespace {

using namespace imva;
using textpages::Layout;

struct Page {
    std::string name;
    textpages::Packed packed;
    int32_t dpi;
    int32_t code() const {
        switch (packed.layout) {
            case Layout::Bits1: return kAOPixel1;
            case Layout::Gray8: return kAOPixel8;
            case Layout::Rgb24: return kAOPixel24;
            default: return kAOPixelRGBX;
        }
    }
};

Page Rendered(const std::string& name, textpages::PageSpec spec, Layout layout, int quarters = 0, int pad = 0) {
    return Page{name, textpages::Pack(textpages::Turn(textpages::RenderPage(spec), quarters), layout, pad), spec.dpi};
}

/* Uniform random bytes: thousands of tiny regions of every shape. */
Page Noise(int32_t width, int32_t height, uint32_t seed) {
    Page p{"noise", {}, 300};
    p.packed.layout = Layout::Gray8;
    p.packed.width = width, p.packed.height = height, p.packed.bitsPerPixel = 8;
    p.packed.bytesPerLine = uint32_t(width);
    std::mt19937 rng(seed);
    p.packed.data.resize(size_t(width) * size_t(height));
    for (uint8_t& b : p.packed.data) b = uint8_t(rng());
    return p;
}

const std::vector<Page>& Pages() {
    static const std::vector<Page> pages = [] {
        std::vector<Page> v;
        textpages::PageSpec text;
        text.dpi = 200, text.widthInches = 4.1, text.heightInches = 3.3, text.seed = 7;
        v.push_back(Rendered("latin gray", text, Layout::Gray8, 1));
        text.script = textpages::Script::Ideographs, text.seed = 8;
        v.push_back(Rendered("ideographs colour", text, Layout::Rgb24, 2));
        text.script = textpages::Script::Latin, text.darkBlocks = 2, text.widthInches = 3.07, text.seed = 9;
        v.push_back(Rendered("dark blocks four-byte colour", text, Layout::Rgbx32));
        text.darkBlocks = 0, text.seed = 10;
        v.push_back(Rendered("latin 1-bit padded", text, Layout::Bits1, 3, 3));
        textpages::PageSpec fine = text;
        fine.dpi = 600, fine.widthInches = 2.1, fine.heightInches = 1.9, fine.seed = 11;
        v.push_back(Rendered("latin 600 dpi", fine, Layout::Gray8));
        textpages::PageSpec halftone;
        halftone.dpi = 300, halftone.content = textpages::Content::Halftone;
        halftone.widthInches = 3.1, halftone.heightInches = 3.1;
        v.push_back(Rendered("halftone", halftone, Layout::Gray8));
        v.push_back(Noise(613, 587, 5));
        return v;
    }();
    return pages;
}

/* A point list and two contour lists with their trace raster. */
struct Traced {
    std::vector<AOPoint> points = std::vector<AOPoint>(kAOPointCapacity, AOPoint{-7, -7});
    std::vector<AOContour> outerStore = std::vector<AOContour>(kAOContourCapacity);
    std::vector<AOContour> innerStore = std::vector<AOContour>(kAOContourCapacity);
    std::vector<uint8_t> marks = std::vector<uint8_t>(kAORasterBytes, 0);
    AOPointList list{points.data(), 0, kAOPointCapacity};
    AOContourList outer{outerStore.data(), 0, kAOContourCapacity};
    AOContourList inner{innerStore.data(), 0, kAOContourCapacity};
};

void ExpectSameContours(const AOContourList& got, const AOContourList& want, const AOPoint* gotBase,
                        const AOPoint* wantBase, const std::string& what) {
    ASSERT_EQ(got.count, want.count) << what;
    for (int32_t i = 0; i < got.count; ++i) {
        const AOContour &g = got.contours[i], &w = want.contours[i];
        ASSERT_EQ(g.points - gotBase, w.points - wantBase) << what << ", contour " << i;
        ASSERT_EQ(g.pointCount, w.pointCount) << what << ", contour " << i;
        ASSERT_TRUE(g.minX == w.minX && g.maxX == w.maxX && g.minY == w.minY && g.maxY == w.maxY &&
                    g.centreX == w.centreX && g.centreY == w.centreY && g.width == w.width && g.height == w.height)
            << what << ", contour " << i;
    }
}

/* The same points and contours; the trace marks too unless `marks` is false. */
void ExpectSameTrace(const Traced& got, const Traced& want, const std::string& what, bool marks = true) {
    ASSERT_EQ(got.list.count, want.list.count) << what;
    ASSERT_EQ(memcmp(got.points.data(), want.points.data(), size_t(got.list.count) * sizeof(AOPoint)), 0) << what;
    ExpectSameContours(got.outer, want.outer, got.points.data(), want.points.data(), what + ", outer");
    ExpectSameContours(got.inner, want.inner, got.points.data(), want.points.data(), what + ", inner");
    if (marks) ASSERT_EQ(got.marks, want.marks) << what << ", trace marks";
}

struct Windows {
    AOPWindow* windows = nullptr;
    int32_t count = 0, step = 1;
    Windows(const Page& p, AOArea work, AOArea excluded) {
        EXPECT_EQ(AOPLayoutSeamWindows(p.packed.width, p.packed.height, p.dpi, work, excluded, &step, &windows, &count),
                  0);
        for (int32_t i = 0; i < count; ++i) {
            AOPWindow& w = windows[i];
            AOPWindowThreshold(p.packed.data.data(), p.packed.width, p.packed.height, p.dpi, p.code(),
                               int32_t(p.packed.bytesPerLine), step, w.left, w.top, w.right, w.bottom, w.histogram,
                               &w.rangeLow, &w.rangeHigh);
        }
    }
    ~Windows() { FreeMemoryBlock(windows); }
};

/* Random regions of every shape, traced from each pixel where the
 * collection starts a trace (background above: start direction 0; below:
 * 4): the same walk, point for point, and the same marks. */
TEST(PipelineEquality, TracesOfRandomRegionsFollowTheFirstVersion) {
    std::mt19937 rng(3);
    Traced a, b;
    for (int trial = 0; trial < 300; ++trial) {
        const int n = 4 + trial % 24;
        std::vector<uint8_t> r(kAORasterBytes, 0);
        for (int y = 1; y < n; ++y)
            for (int x = 1; x < n; ++x) r[size_t(y) * kAORaster + size_t(x)] = rng() % 3 ? uint8_t(1 + rng() % 255) : 0;
        for (int y = 1; y < n; ++y)
            for (int x = 1; x < n; ++x) {
                const size_t at = size_t(y) * kAORaster + size_t(x);
                if (!r[at]) continue;
                for (const int32_t start : {0, 4}) {
                    if (r[start == 0 ? at - kAORaster : at + kAORaster]) continue;
                    a.list.count = b.list.count = 0;
                    const int32_t want = imva_reference::AOPTraceContour(x, y, r.data(), start, kAONeighbourOffsets,
                                                                           a.marks.data(), &a.list);
                    ASSERT_EQ(AOPTraceContour(x, y, r.data(), start, kAONeighbourOffsets, b.marks.data(), &b.list),
                              want)
                        << "trial " << trial << " at (" << x << ", " << y << ") from " << start;
                    ASSERT_LE(want, kAOPointCapacity);
                    ASSERT_EQ(memcmp(a.points.data(), b.points.data(), size_t(want) * sizeof(AOPoint)), 0)
                        << "trial " << trial << " at (" << x << ", " << y << ") from " << start;
                    /* The marks lie in the square of the regions. */
                    for (int my = 0; my <= n; ++my) {
                        const size_t row = size_t(my) * kAORaster;
                        ASSERT_EQ(memcmp(&a.marks[row], &b.marks[row], size_t(n) + 1), 0) << "trial " << trial;
                        memset(&a.marks[row], 0, size_t(n) + 1);
                        memset(&b.marks[row], 0, size_t(n) + 1);
                    }
                }
            }
    }
}

TEST(PipelineEquality, WindowsDrawAndTraceAsTheFirstVersion) {
    for (const Page& p : Pages()) {
        /* Whole windows, and windows cut by a working area and an excluded one. */
        const AOArea work{p.packed.width / 7, p.packed.height / 9, p.packed.width - 40, p.packed.height - 1};
        const AOArea excluded{p.packed.width / 3, p.packed.height / 3, p.packed.width / 2, p.packed.height / 2};
        const Windows layout(p, work, excluded);
        for (int32_t i = 0; i < layout.count; ++i) {
            const AOPWindow& w = layout.windows[i];
            const struct {
                int32_t low, high;
                uint8_t invert;
            } ranges[] = {{w.rangeLow, w.rangeHigh, 0}, {w.rangeLow, w.rangeHigh, 1}, {-1, 48, 0},
                          {-1, 136, 0}, {92, 256, 0}, {204, 256, 0}, {-1, 256, 1}};
            for (const auto& r : ranges) {
                const std::string what = p.name + ", window " + std::to_string(i) + ", range (" +
                                         std::to_string(r.low) + ", " + std::to_string(r.high) + ") invert " +
                                         std::to_string(r.invert);
                std::vector<uint8_t> want(kAORasterBytes, 0x77), got(kAORasterBytes, 0x77);
                const auto draw = [&](auto binarize, std::vector<uint8_t>& raster) {
                    return binarize(p.packed.data.data(), p.packed.width, p.packed.height, p.code(),
                                    int32_t(p.packed.bytesPerLine), layout.step, w.left, w.top, w.right, w.bottom,
                                    raster.data(), r.low, r.high, w.histogram, r.invert);
                };
                const int32_t result = draw(imva_reference::AOPBinarizeWindow, want);
                ASSERT_EQ(draw(AOPBinarizeWindow, got), result) << what;
                ASSERT_EQ(got, want) << what;
                if (result != 0) continue;
                Traced a, b;
                if (w.windowClass == kAOWindowWhole) {
                    imva_reference::AOPCollectContours(want.data(), p.dpi, kAONeighbourOffsets, a.marks.data(),
                                                         &a.list, &a.outer, &a.inner);
                    AOPCollectContours(got.data(), p.dpi, kAONeighbourOffsets, b.marks.data(), &b.list, &b.outer,
                                       &b.inner);
                } else {
                    imva_reference::AOPCollectContoursInArea(want.data(), p.dpi, kAONeighbourOffsets,
                                                               a.marks.data(), w.left, w.top, layout.step, work,
                                                               excluded, &a.list, &a.outer, &a.inner);
                    AOPCollectContoursInArea(got.data(), p.dpi, kAONeighbourOffsets, b.marks.data(), w.left, w.top,
                                             layout.step, work, excluded, &b.list, &b.outer, &b.inner);
                }
                ExpectSameTrace(b, a, what);
                /* The window's own collection, which marks the raster and
                 * reads a mask image, from a dirty mask buffer. */
                Traced c;
                std::fill(c.marks.begin(), c.marks.end(), uint8_t(0xa5));
                const bool whole = w.windowClass == kAOWindowWhole;
                AOPCollectWindowContours(got.data(), c.marks.data(), whole ? nullptr : &work,
                                         whole ? nullptr : &excluded, w.left, w.top, layout.step, &c.list, &c.outer,
                                         &c.inner);
                ExpectSameTrace(c, a, what + ", window collection", false);
            }
        }
    }
}

/* A window recogniser's run state: the context with its buffers. */
struct Recogniser {
    Traced traced;
    std::vector<uint8_t> raster = std::vector<uint8_t>(kAORasterBytes);
    std::vector<int32_t> projections = std::vector<int32_t>(kAOCandidateCapacity),
                         profile = std::vector<int32_t>(kAOProfileLength),
                         pathX = std::vector<int32_t>(kAOPathCapacity), pathY = std::vector<int32_t>(kAOPathCapacity),
                         rotX = std::vector<int32_t>(kAORotatedCapacity),
                         rotY = std::vector<int32_t>(kAORotatedCapacity);
    std::vector<AOPositionCandidate> positions = std::vector<AOPositionCandidate>(kAOCandidateCapacity);
    std::vector<AOSignatureCandidate> signatures = std::vector<AOSignatureCandidate>(kAOCandidateCapacity);
    AOPositionMatches positionMatches{};
    std::vector<AOGlyphMatches> glyphMatches = std::vector<AOGlyphMatches>(kAOCandidateCapacity);
    std::vector<int32_t> votes = std::vector<int32_t>(360, 0);
    double degree = 0;
    int32_t mark = 0;
    AOPContext ctx{};

    Recogniser(const Page& p, const Windows& layout, uint32_t mode) {
        ctx.image = p.packed.data.data(), ctx.width = p.packed.width, ctx.height = p.packed.height;
        ctx.bytesPerLine = int32_t(p.packed.bytesPerLine), ctx.XRes = p.dpi, ctx.pixelCode = p.code();
        ctx.step = layout.step;
        ctx.workLeft = 0, ctx.workTop = 0, ctx.workRight = p.packed.width - 1, ctx.workBottom = p.packed.height - 1;
        ctx.minSize = int32_t(p.dpi / 25.4), ctx.maxSize = int32_t((p.dpi * 15) / 25.4);
        ctx.voteLimit = (mode & 1) ? kAOVoteLimitTable : kAOVoteLimit;
        ctx.points = &traced.list, ctx.outer = &traced.outer, ctx.inner = &traced.inner;
        ctx.trace = traced.marks.data(), ctx.offsets = kAONeighbourOffsets, ctx.raster = raster.data();
        ctx.lineDirection = -1, ctx.positionCandidates = positions.data(), ctx.projections = projections.data();
        ctx.profile = profile.data(), ctx.profileLength = kAOProfileLength, ctx.templates = AOGetTemplateData(0);
        ctx.pathX = pathX.data(), ctx.pathY = pathY.data(), ctx.rotatedX = rotX.data(), ctx.rotatedY = rotY.data();
        ctx.signatureCandidates = signatures.data(), ctx.votes = votes.data(), ctx.result = &degree;
        ctx.successMark = &mark, ctx.windows = layout.windows;
        ctx.positionMatches = &positionMatches, ctx.glyphMatches = glyphMatches.data();
    }
};

/* The per-run part of the signature set, as bytes. */
std::vector<uint8_t> MatchLists() {
    std::vector<uint8_t> bytes(sizeof AOSignatureSet);
    memcpy(bytes.data(), AOSignatureSet, sizeof AOSignatureSet);
    return bytes;
}

void RestoreMatchLists(const std::vector<uint8_t>& bytes) { memcpy(AOSignatureSet, bytes.data(), bytes.size()); }

/* Both window recognisers in step over every pass of a run, each from the
 * state the other left: the result, votes, line direction, degree, mark
 * and match lists after every window. */
TEST(PipelineEquality, WindowAfterWindowAsTheFirstVersion) {
    for (const Page& p : Pages())
        for (const uint32_t mode : {0u, 1u}) {
            const Windows layout(p, AOArea{0, 0, p.packed.width - 1, p.packed.height - 1}, AOArea{0, 0, 0, 0});
            Recogniser first(p, layout, mode), now(p, layout, mode);
            AOPClearSignatureMatches();
            bool decided = false;
            for (int pass = 0; pass < 2 && !decided; ++pass)
                for (int32_t i = 0; i < layout.count && !decided; ++i) {
                    const std::string what = p.name + ", mode " + std::to_string(mode) + ", pass " +
                                             std::to_string(pass + 1) + ", window " + std::to_string(i);
                    for (Recogniser* r : {&first, &now}) {
                        r->ctx.windowIndex = i, r->ctx.invert = uint8_t(pass);
                        r->ctx.rangeLow = layout.windows[i].rangeLow, r->ctx.rangeHigh = layout.windows[i].rangeHigh;
                    }
                    const std::vector<uint8_t> before = MatchLists();
                    const int32_t want = imva_reference::FirstRecognizeWindow(&first.ctx);
                    const std::vector<uint8_t> after = MatchLists();
                    RestoreMatchLists(before);
                    ASSERT_EQ(AOPRecognizeWindow(&now.ctx), want) << what;
                    ASSERT_EQ(MatchLists(), after) << what;
                    ASSERT_EQ(now.votes, first.votes) << what;
                    ASSERT_EQ(now.ctx.lineDirection, first.ctx.lineDirection) << what;
                    ASSERT_EQ(now.degree, first.degree) << what;
                    ASSERT_EQ(now.mark, first.mark) << what;
                    decided = want == 0;
                }
        }
}

/* Every window of the page drawn in turn, upright, on one recogniser:
 * f(recogniser, window index, drawn window). */
template <class F>
void ForEachDrawnWindow(const Page& p, F f) {
    const Windows layout(p, AOArea{0, 0, p.packed.width - 1, p.packed.height - 1}, AOArea{0, 0, 0, 0});
    Recogniser r(p, layout, 0);
    for (int32_t i = 0; i < layout.count; ++i) {
        r.ctx.windowIndex = i, r.ctx.invert = 0;
        r.ctx.rangeLow = layout.windows[i].rangeLow, r.ctx.rangeHigh = layout.windows[i].rangeHigh;
        AOPDrawnWindow drawn = AOPDrawWindow(&r.ctx);
        f(r, i, drawn);
        if (::testing::Test::HasFatalFailure()) return;
    }
}

/* The signature recogniser on every drawn window's candidates, from empty
 * match lists and from one script's list one short of full and full,
 * matching candidate after candidate and taking matches found ahead: the
 * lists and votes (list and table mode) that the first version leaves. */
TEST(PipelineEquality, SignatureMatchListsFillAsTheFirstVersion) {
    for (const Page& p : Pages())
        ForEachDrawnWindow(p, [&](Recogniser& r, int32_t i, AOPDrawnWindow& drawn) {
            if (!drawn.drawn) return;
            const double d = r.ctx.lineDirection >= 0 ? double(r.ctx.lineDirection) : -1.0;
            for (int32_t script = -1; script < kAOScripts; ++script)
                for (const int32_t filled : {kAOMatchSlots - 1, kAOMatchSlots}) {
                    if (script < 0 && filled == kAOMatchSlots) continue;
                    for (const int32_t limit : {kAOVoteLimit, kAOVoteLimitTable}) {
                        const std::string what = p.name + ", window " + std::to_string(i) + ", script " +
                                                 std::to_string(script) + " holding " + std::to_string(filled) +
                                                 ", limit " + std::to_string(limit);
                        AOPClearSignatureMatches();
                        if (script >= 0) {
                            AOScriptBlock& b = AOSignatureSet[script];
                            b.matchCount = b.votedCount = filled;
                            for (int32_t k = 0; k < filled; ++k) b.matchAngles[k] = 90;
                        }
                        const std::vector<uint8_t> before = MatchLists();
                        std::vector<int32_t> want(360, 0);
                        imva_reference::FirstMatchGlyphSignatures(AOSignatureSet, r.ctx.signatureCandidates,
                                                                  drawn.signatures, 10, 32, want.data(), limit, d);
                        if (limit == kAOVoteLimit) AOVoteSignatureMatches(AOSignatureSet, want.data());
                        const std::vector<uint8_t> after = MatchLists();
                        std::vector<AOGlyphMatches> found(size_t(drawn.signatures) + 1);
                        AOFindGlyphMatches(AOSignatureSet, r.ctx.signatureCandidates, drawn.signatures, 10, 32, d,
                                           found.data());
                        for (const AOGlyphMatches* ahead : {static_cast<const AOGlyphMatches*>(nullptr),
                                                            static_cast<const AOGlyphMatches*>(found.data())}) {
                            RestoreMatchLists(before);
                            std::vector<int32_t> got(360, 0);
                            AORecognizeBySignature(0, p.packed.width, p.packed.height, p.dpi, 8, 0, 0, 0, 0, 0,
                                                   r.ctx.signatureCandidates, drawn.signatures, got.data(), limit, d,
                                                   ahead);
                            ASSERT_EQ(MatchLists(), after) << what << (ahead ? ", found ahead" : "");
                            ASSERT_EQ(got, want) << what << (ahead ? ", found ahead" : "");
                        }
                    }
                }
        });
    AOPClearSignatureMatches();
}

/* The position recogniser on every drawn window's candidates, from an
 * empty table and from tables one vote short of the limit at the window's
 * upright or turned angle, or both, candidate after candidate and with the
 * matches found ahead: the result and the votes of the first version. */
TEST(PipelineEquality, PositionVotesAsTheFirstVersion) {
    for (const Page& p : Pages())
        ForEachDrawnWindow(p, [&](Recogniser& r, int32_t i, AOPDrawnWindow& drawn) {
            AOPFindWindowMatches(&drawn);
            const int32_t d = r.ctx.lineDirection;
            if (!drawn.drawn || drawn.positions == 0 || d < 0) return;
            const int32_t t = (360 - d) % 360, u = (t + 180) % 360;
            for (const int32_t limit : {kAOVoteLimit, 200, kAOVoteLimitTable})
                for (const int32_t start : {0, 1, 2, 3}) {
                    const std::string what = p.name + ", window " + std::to_string(i) + ", limit " +
                                             std::to_string(limit) + ", start " + std::to_string(start);
                    std::vector<int32_t> initial(360, 0);
                    if (start & 1) initial[size_t(t)] = limit - 1;
                    if (start & 2) initial[size_t(u)] = limit - 1;
                    if (start == 3) initial[size_t(t)] = initial[size_t(u)] = limit / 2;
                    std::vector<int32_t> want = initial, now = initial, ahead = initial;
                    const int32_t result = imva_reference::FirstContourPositionRecognize(
                        d, t, u, r.ctx.positionCandidates, drawn.positions, limit, r.ctx.pathX, r.ctx.pathY,
                        r.ctx.rotatedX, r.ctx.rotatedY, r.ctx.templates, want.data());
                    ASSERT_EQ(AOContourPositionRecognize(d, t, u, (t + 270) % 360, (t + 90) % 360,
                                                         r.ctx.positionCandidates, drawn.positions, limit, r.ctx.pathX,
                                                         r.ctx.pathY, r.ctx.rotatedX, r.ctx.rotatedY, r.ctx.templates,
                                                         now.data()),
                              result)
                        << what;
                    ASSERT_EQ(now, want) << what;
                    ASSERT_EQ(AOContourPositionRecognize(d, t, u, (t + 270) % 360, (t + 90) % 360,
                                                         r.ctx.positionCandidates, drawn.positions, limit, nullptr,
                                                         nullptr, nullptr, nullptr, r.ctx.templates, ahead.data(),
                                                         r.ctx.positionMatches),
                              result)
                        << what << ", found ahead";
                    ASSERT_EQ(ahead, want) << what << ", found ahead";
                }
        });
}

/* The detector's lines of the log, without the clock that starts each. */
std::string Lines(const std::string& text) {
    std::istringstream in(text);
    std::string line, out;
    while (std::getline(in, line)) {
        const size_t arrow = line.find(" => ");
        if (arrow != std::string::npos) line = line.substr(arrow + 4);
        if (line.rfind("[AO", 0) == 0) out += line + "\n";
    }
    return out;
}

TEST(PipelineEquality, RunsAsTheFirstVersionOnOneAndEightThreads) {
    struct Run {
        double degree = -3;
        int32_t result = 0;
        std::string log;
    };
    for (const Page& p : Pages())
        for (const uint32_t mode : {0u, 1u, 2u, 4u, 8u}) {
            /* The areas on the first page only. */
            if ((mode == 2 || mode == 4) && &p != &Pages().front()) continue;
            const AOArea area{p.packed.width / 5, p.packed.height / 4, p.packed.width - 30, p.packed.height / 2 + 100};
            const auto run = [&](auto pipeline) {
                aotest::Log log(0x80000000u); /* the lines of the error level only */
                Run r;
                r.result = pipeline(p.packed.data.data(), p.packed.width, p.packed.height, p.dpi, p.code(),
                                    int32_t(p.packed.bytesPerLine), 0, mode, area, area, &r.degree);
                r.log = Lines(log.Text());
                return r;
            };
            const Run want = run(imva_reference::FirstPipeline);
            ASSERT_EQ(want.result, 0);
            for (const int threads : {1, 8}) {
                const std::string what = p.name + ", mode " + std::to_string(mode) + ", " + std::to_string(threads) +
                                         " threads";
                const int before = omp_get_max_threads();
                omp_set_num_threads(threads);
                const Run got = run(AOP_Main);
                omp_set_num_threads(before);
                EXPECT_EQ(got.result, want.result) << what;
                EXPECT_EQ(got.degree, want.degree) << what;
                EXPECT_EQ(got.log, want.log) << what;
            }
        }
}

/* A halftone page with a patch of light text on a dark block in white
 * paper in its lower right corner: only the inverted pass reads the patch,
 * long after the threads have joined the run. */
Page LateDecided() {
    textpages::PageSpec halftone;
    halftone.dpi = 300, halftone.content = textpages::Content::Halftone;
    halftone.widthInches = 8.0, halftone.heightInches = 8.0;
    textpages::Page page = textpages::RenderPage(halftone);
    textpages::PageSpec text;
    text.dpi = 300, text.widthInches = text.heightInches = 3.0, text.seed = 12;
    const textpages::Page patch = textpages::RenderPage(text);
    const int x0 = page.width - patch.width, y0 = page.height - patch.height;
    for (int y = 0; y < patch.height; ++y)
        for (int x = 0; x < patch.width; ++x) {
            const uint8_t* from = &patch.rgb[(size_t(y) * size_t(patch.width) + size_t(x)) * 3];
            uint8_t* to = &page.rgb[(size_t(y0 + y) * size_t(page.width) + size_t(x0 + x)) * 3];
            const bool block = x >= 75 && x < patch.width - 75 && y >= 75 && y < patch.height - 75;
            for (int k = 0; k < 3; ++k) to[k] = block ? uint8_t(255 - from[k]) : 248;
        }
    return Page{"late decided", textpages::Pack(page, Layout::Gray8), 300};
}

struct ModeRun {
    const Page* page;
    uint32_t mode;
};

/* Each run's degree and whole log, each range's lines with it, on one
 * thread and on eight, against the first version's. */
void ExpectRunsAsTheFirstVersion(const std::vector<ModeRun>& runs) {
    for (const auto& r : runs) {
        const Page& p = *r.page;
        const AOArea none{0, 0, 0, 0};
        const auto run = [&](auto pipeline, double* degree) {
            aotest::Log log(0xFFFFFFFFu);
            EXPECT_EQ(pipeline(p.packed.data.data(), p.packed.width, p.packed.height, p.dpi, p.code(),
                               int32_t(p.packed.bytesPerLine), 0, r.mode, none, none, degree),
                      0);
            return Lines(log.Text());
        };
        double want = -3;
        const std::string wantLog = run(imva_reference::FirstPipeline, &want);
        for (const int threads : {1, 8}) {
            const std::string what = p.name + " at " + std::to_string(p.dpi) + " dpi, mode " +
                                     std::to_string(r.mode) + ", " + std::to_string(threads) + " threads";
            const int before = omp_get_max_threads();
            omp_set_num_threads(threads);
            double got = -3;
            const std::string gotLog = run(AOP_Main, &got);
            omp_set_num_threads(before);
            EXPECT_EQ(got, want) << what;
            EXPECT_EQ(gotLog, wantLog) << what;
        }
    }
}

/* A noise page of light grays only, which the swept ranges read. */
Page Faint(int32_t dpi) {
    Page faint = Noise(613, 587, 6);
    faint.name = "faint noise", faint.dpi = dpi;
    for (uint8_t& b : faint.packed.data) b = uint8_t(160 + b % 96);
    return faint;
}

/* A noise page of the darkest grays only, which no range but the last of
 * the lower sweep reads as it is: the faint page's pixels above 217 on a
 * few levels just above the sweep's last low end (6 and 7 over 2 below
 * 300 dpi; 13, and 17 to 20 over 12 from 300 dpi on), the rest paper at
 * that end and the two levels below it. */
Page DarkNoise(int32_t dpi) {
    const Page noise = Noise(613, 587, 6);
    const bool fine = dpi > 299;
    const int end = fine ? 12 : 2;
    /* from 300 dpi on the faint page's pixels are drawn half as large again */
    const int32_t w = fine ? 613 * 3 / 2 : 613, h = fine ? 587 * 3 / 2 : 587;
    Page dark = Noise(w, h, 6);
    dark.name = "dark noise", dark.dpi = dpi;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const int u = noise.packed.data[size_t(fine ? y * 2 / 3 : y) * 613 + size_t(fine ? x * 2 / 3 : x)] % 96;
            dark.packed.data[size_t(y) * size_t(w) + size_t(x)] =
                uint8_t(u < 58 ? end - u % 3 : !fine ? 6 + u % 2 : u < 70 ? 13 : 17 + u % 4);
        }
    return dark;
}

/* Table mode recognises every window in every pass until one decides: the
 * inverted pass reads the light text of the late-decided page, and below
 * 300 dpi the swept ranges go in steps of 5 (noise pages at 200 dpi, one
 * decided in the upper sweep, a faint one in the lower). */
TEST(PipelineEquality, TableModeRunsAsTheFirstVersion) {
    const Page late = LateDecided();
    Page noise = Noise(613, 587, 5);
    noise.dpi = 200;
    const Page faint = Faint(200);
    ExpectRunsAsTheFirstVersion(
        {{&late, 1u}, {&Pages()[0], 9u}, {&Pages()[2], 9u}, {&noise, 9u}, {&faint, 9u}});
}

/* The swept ranges change at 300 dpi: below it they go in steps of 5, the
 * upper sweep from 6, the lower from 247 down to 2; from 300 dpi on in
 * steps of 8, from 8 and from 212 down to 12. The faint page is decided in
 * the lower sweep, a paler one in none, and the dark one's votes come from
 * the lower sweep's last range alone: at 200, 299 and 300 dpi, in table
 * mode and on the threads. */
TEST(PipelineEquality, SweepsOnEachSideOf300DpiRunAsTheFirstVersion) {
    std::vector<Page> pages;
    for (const int32_t dpi : {200, 299, 300}) {
        pages.push_back(Faint(dpi));
        Page pale = Faint(dpi);
        pale.name = "pale noise";
        for (uint8_t& b : pale.packed.data) b = uint8_t(224 + b % 32);
        pages.push_back(pale);
        pages.push_back(DarkNoise(dpi));
    }
    std::vector<ModeRun> runs;
    for (const Page& p : pages)
        for (const uint32_t mode : {8u, 9u}) runs.push_back({&p, mode});
    ExpectRunsAsTheFirstVersion(runs);
}

/* The job (window and pass, counted from 0) at which the first version
 * decides a mode 8 run, -1 for none, and the number of jobs. */
std::pair<int64_t, int64_t> DecidingJob(const Page& p) {
    const Windows layout(p, AOArea{0, 0, p.packed.width - 1, p.packed.height - 1}, AOArea{0, 0, 0, 0});
    Recogniser first(p, layout, 8);
    AOPClearSignatureMatches();
    std::vector<std::array<int32_t, 3>> ranges; /* low, high, invert; low -2: the window's own */
    ranges.push_back({-2, 0, 0});
    ranges.push_back({-2, 0, 1});
    for (int32_t high = 8; high <= 208; high += 8) ranges.push_back({-1, high, 0});
    for (int32_t low = 212; low >= 12; low -= 8) ranges.push_back({low, 256, 0});
    int64_t job = 0, decided = -1;
    for (const auto& r : ranges)
        for (int32_t i = 0; i < layout.count; ++i, ++job) {
            if (decided >= 0) continue;
            const AOPWindow& w = layout.windows[i];
            first.ctx.windowIndex = i, first.ctx.invert = uint8_t(r[2]);
            first.ctx.rangeLow = r[0] == -2 ? w.rangeLow : r[0], first.ctx.rangeHigh = r[0] == -2 ? w.rangeHigh : r[1];
            if (imva_reference::FirstRecognizeWindow(&first.ctx) == 0) decided = job;
        }
    return {decided, job};
}

/* The early stop while the other threads have windows of their own in
 * flight: the deciding window comes after the windows drawn on the
 * caller's thread alone (16) and a slot per thread (16 at eight threads),
 * with more windows behind it. */
TEST(PipelineEquality, RunsDecidedAfterTheThreadsJoinAsTheFirstVersion) {
    const Page p = LateDecided();
    const std::pair<int64_t, int64_t> job = DecidingJob(p);
    ASSERT_GT(job.first, 32) << "the fixture decides too early";
    ASSERT_LT(job.first + 16, job.second) << "the fixture decides too late";
    for (const uint32_t mode : {0u, 8u}) {
        const AOArea none{0, 0, 0, 0};
        const auto run = [&](auto pipeline, double* degree) {
            aotest::Log log(0x80000000u);
            EXPECT_EQ(pipeline(p.packed.data.data(), p.packed.width, p.packed.height, p.dpi, p.code(),
                               int32_t(p.packed.bytesPerLine), 0, mode, none, none, degree),
                      0);
            return Lines(log.Text());
        };
        double want = -3;
        const std::string wantLog = run(imva_reference::FirstPipeline, &want);
        ASSERT_NE(wantLog.find("Recognition success"), std::string::npos) << "mode " << mode;
        for (const int threads : {1, 2, 8}) {
            const int before = omp_get_max_threads();
            omp_set_num_threads(threads);
            double got = -3;
            const std::string gotLog = run(AOP_Main, &got);
            omp_set_num_threads(before);
            EXPECT_EQ(got, want) << "mode " << mode << ", " << threads << " threads";
            EXPECT_EQ(gotLog, wantLog) << "mode " << mode << ", " << threads << " threads";
        }
    }
}

}  // namespace
