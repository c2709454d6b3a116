/* The orientation detector's faster window work against its first versions
 * (tests/imaging/AO/reference), result for result: the window drawing
 * (every pixel code and step, padded 1-bit rows, odd widths, windows past
 * the page, empty and reversed ranges, inverted), the contour collection
 * (random, drawn and photographed rasters, full lists, areas), the cyclic
 * shift search; and the table-mode passes over all windows side by side
 * against the windows recognised one after another, with a colour page
 * read through its gray plane, on one thread and on eight. */
#include <gtest/gtest.h>
#include <omp.h>

#include <malloc.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "AO/AOContourPositionRecognition.h"
#include "AO/AOPixels.h"
#include "AO/AOPreprocess.h"
#include "AO/AOSpareThread.h"
#include "AO/AOanalysis.h"
#include "CameraPhoto.h"
#include "core/ImvaMemory.h"
#include "TextPage.h"
#include "reference/AOReference.h"

namespace {

using namespace imva;

std::vector<uint8_t> Random(size_t bytes, uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<uint8_t> v(bytes);
    for (uint8_t& b : v) b = uint8_t(rng());
    return v;
}

/* Runs `body` with OpenMP at the given thread count. */
template <typename Body>
void OnThreads(int threads, Body body) {
    const int before = omp_get_max_threads();
    omp_set_num_threads(threads);
    body();
    omp_set_num_threads(before);
}

/* Runs `body` with a thread lent to its analyses that serves from the
 * start, on one OpenMP thread as the finders' spare runs; how many windows
 * it recognised. */
template <typename Body>
int32_t WithSpare(Body body) {
    AOSpareThread spare;
    int32_t took = 0;
    std::thread serving([&] {
        omp_set_num_threads(1);
        took = spare.Serve();
    });
    {
        const AOSpareThread::Lend lent(&spare);
        body();
    }
    spare.Close();
    serving.join();
    return took;
}

TEST(WindowPassEquality, BinarizeEveryCodeStepWindowAndRange) {
    struct Page {
        int32_t code, width, height, bytesPerLine;
    } pages[] = {
        {kAOPixel1, 1203, 650, 160}, {kAOPixel1, 333, 401, 42},  {kAOPixel8, 1203, 650, 0},
        {kAOPixel8, 601, 1301, 0},   {kAOPixel24, 1203, 650, 0}, {kAOPixel24, 333, 401, 0},
        {kAOPixelRGBX, 701, 650, 0}, {kAOPixelXRGB, 701, 650, 0},
    };
    struct Range {
        int32_t low, high;
    } ranges[] = {{-1, 128}, {128, 256}, {60, 61}, {100, 102}, {-1, 256}, {200, 100}, {90, 170}};
    uint32_t seed = 7;
    for (const Page& p : pages) {
        const int32_t bpl = p.code == kAOPixel1 ? p.bytesPerLine : p.width * AOBytesPerPixel(p.code);
        const std::vector<uint8_t> image = Random(size_t(bpl) * p.height, seed++);
        for (const int32_t step : {1, 2, 3}) {
            const int32_t size = 600 * step;
            const AOArea windows[] = {
                {0, 0, size - 1, size - 1},
                {-size / 2, -size / 3, size / 2 - 1, 2 * size / 3 - 1},
                {p.width - size / 2, p.height - size / 4, p.width + size / 2 - 1, p.height + 3 * size / 4 - 1},
                {p.width / 3, p.height / 5, p.width / 3 + size - 1, p.height / 5 + size - 1},
            };
            for (const AOArea& w : windows) {
                int32_t histogram[256] = {}, low = 0, high = 0;
                ASSERT_EQ(AOPWindowThreshold(image.data(), p.width, p.height, 300, p.code, bpl, step, w.left, w.top,
                                             w.right, w.bottom, histogram, &low, &high),
                          0);
                std::vector<Range> tried(std::begin(ranges), std::end(ranges));
                tried.push_back({low, high});
                for (const Range& r : tried)
                    for (const uint8_t invert : {uint8_t(0), uint8_t(1)}) {
                        std::vector<uint8_t> want(kAORasterBytes, 0x5A), got(kAORasterBytes, 0x5A);
                        const int32_t a = imva_reference::AOPBinarizeWindow(
                            image.data(), p.width, p.height, p.code, bpl, step, w.left, w.top, w.right, w.bottom,
                            want.data(), r.low, r.high, histogram, invert);
                        const int32_t b =
                            AOPBinarizeWindow(image.data(), p.width, p.height, p.code, bpl, step, w.left, w.top,
                                              w.right, w.bottom, got.data(), r.low, r.high, histogram, invert);
                        const std::string what = "code " + std::to_string(p.code) + " width " +
                                                 std::to_string(p.width) + " step " + std::to_string(step) +
                                                 " window " + std::to_string(w.left) + "," + std::to_string(w.top) +
                                                 " range " + std::to_string(r.low) + ".." + std::to_string(r.high) +
                                                 " invert " + std::to_string(invert);
                        EXPECT_EQ(b, a) << what;
                        ASSERT_EQ(got, want) << what;
                    }
            }
        }
    }
}

/* The traced contours of one collection, with point positions made
 * relative to the list, for comparison. */
struct Collected {
    std::vector<uint8_t> trace;
    std::vector<AOPoint> points;
    std::vector<std::vector<int32_t>> outer, inner;
    int32_t pointCount = 0;
};

template <typename Collector>
Collected Collect(const std::vector<uint8_t>& raster, int32_t pointCapacity, int32_t contourCapacity,
                  Collector collect) {
    Collected c;
    c.trace.assign(kAORasterBytes, 0);
    std::vector<AOPoint> points(static_cast<size_t>(pointCapacity));
    std::vector<AOContour> outerStore(static_cast<size_t>(contourCapacity)),
        innerStore(static_cast<size_t>(contourCapacity));
    AOPointList list{points.data(), 0, pointCapacity};
    AOContourList outer{outerStore.data(), 0, contourCapacity}, inner{innerStore.data(), 0, contourCapacity};
    collect(raster.data(), c.trace.data(), &list, &outer, &inner);
    c.pointCount = list.count;
    c.points.assign(points.begin(), points.begin() + list.count);
    auto describe = [&](const AOContourList& l, std::vector<std::vector<int32_t>>* out) {
        for (int32_t i = 0; i < l.count; ++i) {
            const AOContour& k = l.contours[i];
            out->push_back({int32_t(k.points - points.data()), k.pointCount, k.minX, k.maxX, k.minY, k.maxY,
                            k.centreX, k.centreY, k.width, k.height});
        }
    };
    describe(outer, &c.outer);
    describe(inner, &c.inner);
    return c;
}

void ExpectSame(const Collected& got, const Collected& want, const std::string& what) {
    EXPECT_EQ(got.pointCount, want.pointCount) << what;
    EXPECT_TRUE(got.points.size() == want.points.size() &&
                std::equal(got.points.begin(), got.points.end(), want.points.begin(),
                           [](const AOPoint& a, const AOPoint& b) { return a.x == b.x && a.y == b.y; }))
        << what;
    EXPECT_EQ(got.outer, want.outer) << what;
    EXPECT_EQ(got.inner, want.inner) << what;
    EXPECT_TRUE(got.trace == want.trace) << what;
}

/* Rasters with 0 or 255 pixels and a zero border, as the drawing leaves them. */
std::vector<uint8_t> Bordered(std::vector<uint8_t> r) {
    for (int32_t i = 0; i < kAORaster; ++i)
        r[size_t(i)] = r[size_t((kAORaster - 1) * kAORaster + i)] = r[size_t(i * kAORaster)] =
            r[size_t(i * kAORaster + kAORaster - 1)] = 0;
    return r;
}

std::vector<std::pair<std::string, std::vector<uint8_t>>> Rasters() {
    std::vector<std::pair<std::string, std::vector<uint8_t>>> out;
    std::mt19937 rng(3);
    for (const int percent : {2, 30, 50, 70, 97}) {
        std::vector<uint8_t> r(kAORasterBytes);
        for (uint8_t& p : r) p = int(rng() % 100) < percent ? 255 : 0;
        out.emplace_back("random " + std::to_string(percent) + "%", Bordered(r));
    }
    /* Runs of foreground seven to nine pixels long, across the eight-pixel
     * words the scan judges at once. */
    std::vector<uint8_t> runs(kAORasterBytes, 0);
    for (int32_t y = 2; y < kAORaster - 2; y += 3)
        for (int32_t x = (y * 5) % 11; x + 9 < kAORaster; x += 13)
            for (int32_t k = 0; k < 7 + y % 3; ++k) runs[size_t(y * kAORaster + x + k)] = 255;
    out.emplace_back("runs", Bordered(runs));
    /* The windows of a photographed page, drawn and inverted. */
    cameraphotos::PhotoSpec spec;
    spec.width = 1200, spec.height = 900, spec.seed = 5;
    const cameraphotos::Photo photo = cameraphotos::MakePhoto(spec);
    for (const uint8_t invert : {uint8_t(0), uint8_t(1)}) {
        int32_t histogram[256] = {}, low = 0, high = 0;
        AOPWindowThreshold(photo.pixels.data(), photo.width, photo.height, 150, kAOPixel24, 0, 1, 300, 150, 899, 749,
                           histogram, &low, &high);
        std::vector<uint8_t> r(kAORasterBytes);
        AOPBinarizeWindow(photo.pixels.data(), photo.width, photo.height, kAOPixel24, 0, 1, 300, 150, 899, 749,
                          r.data(), low, high, histogram, invert);
        out.emplace_back(invert ? "photograph inverted" : "photograph", r);
    }
    return out;
}

TEST(WindowPassEquality, ContourCollectionOfRandomDrawnAndPhotographedRasters) {
    struct Lists {
        int32_t points, contours;
    } lists[] = {{kAOPointCapacity, kAOContourCapacity}, {4000, 1000}, {kAOPointCapacity, 40}};
    const AOArea work{120, 80, 1300, 1000}, excluded{400, 300, 520, 420};
    for (const auto& [name, raster] : Rasters())
        for (const Lists& l : lists) {
            const std::string what = name + ", lists " + std::to_string(l.points) + "/" + std::to_string(l.contours);
            auto whole = [](auto collect) {
                return [collect](const uint8_t* r, uint8_t* t, AOPointList* p, AOContourList* o, AOContourList* i) {
                    collect(r, 300, kAONeighbourOffsets, t, p, o, i);
                };
            };
            ExpectSame(Collect(raster, l.points, l.contours, whole(AOPCollectContours)),
                       Collect(raster, l.points, l.contours, whole(imva_reference::AOPCollectContours)), what);
            auto area = [&](auto collect) {
                return [collect, &work, &excluded](const uint8_t* r, uint8_t* t, AOPointList* p, AOContourList* o,
                                                   AOContourList* i) {
                    collect(r, 300, kAONeighbourOffsets, t, 100, 60, 2, work, excluded, p, o, i);
                };
            };
            ExpectSame(Collect(raster, l.points, l.contours, area(AOPCollectContoursInArea)),
                       Collect(raster, l.points, l.contours, area(imva_reference::AOPCollectContoursInArea)),
                       what + ", in the area");
        }
}

TEST(WindowPassEquality, CyclicShiftOfRandomAndExtremeRecords) {
    std::mt19937 rng(9);
    for (int k = 0; k < 300; ++k) {
        AOSignatureRecord record{}, query{};
        for (int j = 0; j < 128; ++j) {
            switch (k % 5) {
                case 0: record.radial[j] = uint8_t(rng()), query.radial[j] = uint8_t(rng()); break;
                case 1: record.radial[j] = 255, query.radial[j] = 255; break; /* every shift ties at the largest sum */
                case 2: record.radial[j] = uint8_t(j % 7 == 0 ? 255 : 0), query.radial[j] = uint8_t(rng() % 3); break;
                case 3: record.radial[j] = 0, query.radial[j] = uint8_t(rng()); break; /* no shift scores */
                default: record.radial[j] = uint8_t(j < 64 ? 200 : 10), query.radial[j] = uint8_t((j + k) % 128 < 64 ? 250 : 5);
            }
        }
        EXPECT_EQ(AOBestCyclicShift(&record, &query), imva_reference::AOBestCyclicShift(&record, &query)) << k;
    }
}

/* A run's windows and working buffers, as AOP_Main sets them up. */
struct Run {
    std::vector<int32_t> votes = std::vector<int32_t>(360, 0);
    double degree = 0;
    int32_t mark = 0;
    int32_t count = 0;
    AOPWindow* windows = nullptr;
    std::vector<uint8_t> raster = std::vector<uint8_t>(kAORasterBytes), trace = std::vector<uint8_t>(kAORasterBytes);
    std::vector<AOPoint> points = std::vector<AOPoint>(kAOPointCapacity);
    std::vector<AOContour> outerStore = std::vector<AOContour>(kAOContourCapacity),
                           innerStore = std::vector<AOContour>(kAOContourCapacity);
    AOPointList pointList{points.data(), 0, kAOPointCapacity};
    AOContourList outer{outerStore.data(), 0, kAOContourCapacity}, inner{innerStore.data(), 0, kAOContourCapacity};
    std::vector<int32_t> projections = std::vector<int32_t>(kAOCandidateCapacity),
                         profile = std::vector<int32_t>(kAOProfileLength);
    std::vector<int32_t> pathX = std::vector<int32_t>(kAOPathCapacity), pathY = std::vector<int32_t>(kAOPathCapacity),
                         rotX = std::vector<int32_t>(kAORotatedCapacity),
                         rotY = std::vector<int32_t>(kAORotatedCapacity);
    std::vector<AOPositionCandidate> positions = std::vector<AOPositionCandidate>(kAOCandidateCapacity);
    std::vector<AOSignatureCandidate> signatures = std::vector<AOSignatureCandidate>(kAOCandidateCapacity);
    AOPContext ctx{};

    Run(const uint8_t* image, int32_t width, int32_t height, int32_t code, int32_t dpi, int32_t limit) {
        const AOArea work{0, 0, width - 1, height - 1}, excluded{0, 0, 0, 0};
        int32_t step = 1;
        EXPECT_EQ(AOPLayoutSeamWindows(width, height, dpi, work, excluded, &step, &windows, &count), 0);
        AOPClearSignatureMatches();
        ctx.image = image, ctx.width = width, ctx.height = height, ctx.bytesPerLine = width >> 3;
        ctx.XRes = dpi, ctx.pixelCode = code, ctx.step = step;
        ctx.workRight = work.right, ctx.workBottom = work.bottom;
        ctx.minSize = int32_t(dpi / 25.4), ctx.maxSize = int32_t((dpi * 15) / 25.4), ctx.voteLimit = limit;
        ctx.points = &pointList, ctx.outer = &outer, ctx.inner = &inner, ctx.trace = trace.data();
        ctx.offsets = kAONeighbourOffsets, ctx.raster = raster.data(), ctx.lineDirection = -1;
        ctx.positionCandidates = positions.data(), ctx.projections = projections.data(), ctx.profile = profile.data();
        ctx.profileLength = kAOProfileLength, ctx.templates = AOGetTemplateData(0);
        ctx.pathX = pathX.data(), ctx.pathY = pathY.data(), ctx.rotatedX = rotX.data(), ctx.rotatedY = rotY.data();
        ctx.signatureCandidates = signatures.data(), ctx.votes = votes.data(), ctx.result = &degree;
        ctx.successMark = &mark, ctx.windows = windows;
    }
    ~Run() { FreeMemoryBlock(windows); }
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;

    /* The first two passes as the pipeline ran them before: each window's
     * range taken just before it is recognised, then the complements;
     * the pass that decided, 0 for none. */
    int OneAfterAnother() {
        for (int32_t i = 0; i < count; ++i) {
            AOPWindow& w = windows[i];
            AOPWindowThreshold(ctx.image, ctx.width, ctx.height, ctx.XRes, ctx.pixelCode, ctx.bytesPerLine, ctx.step,
                               w.left, w.top, w.right, w.bottom, w.histogram, &w.rangeLow, &w.rangeHigh);
            ctx.windowIndex = i, ctx.rangeLow = w.rangeLow, ctx.rangeHigh = w.rangeHigh, ctx.invert = 0;
            if (AOPRecognizeWindow(&ctx) == 0) return 1;
        }
        for (int32_t i = 0; i < count; ++i) {
            ctx.windowIndex = i, ctx.rangeLow = windows[i].rangeLow, ctx.rangeHigh = windows[i].rangeHigh;
            ctx.invert = 1;
            if (AOPRecognizeWindow(&ctx) == 0) return 2;
        }
        return 0;
    }

    /* Every window's histogram and range, one window after another. */
    void FindRanges() {
        for (int32_t i = 0; i < count; ++i) {
            AOPWindow& w = windows[i];
            AOPWindowThreshold(ctx.image, ctx.width, ctx.height, ctx.XRes, ctx.pixelCode, ctx.bytesPerLine, ctx.step,
                               w.left, w.top, w.right, w.bottom, w.histogram, &w.rangeLow, &w.rangeHigh);
        }
    }

    /* The windows' histograms and ranges, for comparing runs. */
    std::vector<int32_t> Ranges() const {
        std::vector<int32_t> r;
        for (int32_t i = 0; i < count; ++i) {
            r.insert(r.end(), windows[i].histogram, windows[i].histogram + 256);
            r.push_back(windows[i].rangeLow), r.push_back(windows[i].rangeHigh);
        }
        return r;
    }

    int SideBySide() {
        FindRanges();
        if (AOPTablePass(ctx, count, true, 0, 0, 0)) return 1;
        return AOPTablePass(ctx, count, true, 0, 0, 1) ? 2 : 0;
    }

    /* The passes of `ranges` with every window recognised on the run's
     * own context, one after another; whether one decided. */
    bool Plain(const std::vector<AOPTableRange>& ranges) {
        FindRanges();
        for (const AOPTableRange& r : ranges)
            for (int32_t i = 0; i < count; ++i) {
                ctx.windowIndex = i, ctx.invert = r.invert;
                ctx.rangeLow = r.ownRange ? windows[i].rangeLow : r.low;
                ctx.rangeHigh = r.ownRange ? windows[i].rangeHigh : r.high;
                if (AOPRecognizeWindow(&ctx) == 0) return true;
            }
        return false;
    }

    /* With `findRanges` the passes find the ranges themselves. */
    bool Together(const std::vector<AOPTableRange>& ranges, bool findRanges) {
        if (!findRanges) FindRanges();
        return AOPTablePasses(ctx, count, ranges.data(), int32_t(ranges.size()),
                              AOPTableStart{nullptr, 0, findRanges});
    }

    /* Both passes' windows handed out together, their ranges found and
     * the gray plane of `colour` (of code `colourCode`, into the block the
     * run reads) made in the same team, as the pipeline runs them: whether
     * one decided. */
    bool BothSideBySide(const uint8_t* colour, int32_t colourCode) {
        const AOPTableRange own[2] = {{true, 0, 0, 0}, {true, 0, 0, 1}};
        return AOPTablePasses(ctx, count, own, 2, AOPTableStart{colour, colourCode, true});
    }
};

/* Lower limits than the table's let windows decide, so that the passes
 * fall back to one window after another where a window's votes would pass
 * the limit; 60 is the list mode's limit, which keeps matches across
 * windows, and is not a table pass. */
void CompareRuns(const uint8_t* image, int32_t width, int32_t height, int32_t code, int32_t dpi,
                 const std::string& what, bool expectVotes) {
    std::vector<uint8_t> plane;
    const uint8_t* gray = image;
    int32_t grayCode = code;
    const bool colour = AOBytesPerPixel(code) >= 3;
    if (colour) {
        plane.resize(size_t(width) * height);
        const size_t bpp = size_t(AOBytesPerPixel(code));
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x)
                plane[size_t(y) * width + x] = AOPackedValue(image + size_t(y) * width * bpp, x, code);
        gray = plane.data(), grayCode = kAOPixel8;
    }
    for (const int32_t limit : {kAOVoteLimitTable, 300}) {
        Run want(image, width, height, code, dpi, limit);
        const int wantPass = want.OneAfterAnother();
        if (limit == kAOVoteLimitTable && expectVotes) {
            int64_t total = 0;
            for (const int32_t v : want.votes) total += v;
            EXPECT_GT(total, 0) << what << ": the page gives votes";
        }
        for (const int threads : {1, 8}) {
            Run got(gray, width, height, grayCode, dpi, limit);
            int gotPass = -1;
            OnThreads(threads, [&] { gotPass = got.SideBySide(); });
            const std::string how = what + ", limit " + std::to_string(limit) + ", threads " + std::to_string(threads);
            EXPECT_EQ(gotPass, wantPass) << how;
            EXPECT_EQ(got.votes, want.votes) << how;
            EXPECT_EQ(got.degree, want.degree) << how;
            EXPECT_EQ(got.mark, want.mark) << how;
            /* a colour page's plane made by the passes, into a block full of
             * values that would show where it is not */
            std::vector<uint8_t> block(plane.size(), 0xA5);
            Run both(colour ? block.data() : gray, width, height, grayCode, dpi, limit);
            bool decided = false;
            OnThreads(threads, [&] { decided = both.BothSideBySide(colour ? image : nullptr, code); });
            EXPECT_EQ(block, plane) << how << ", the plane made by the passes";
            EXPECT_EQ(decided, wantPass != 0) << how << ", both passes together";
            EXPECT_EQ(both.votes, want.votes) << how << ", both passes together";
            EXPECT_EQ(both.degree, want.degree) << how << ", both passes together";
            EXPECT_EQ(both.mark, want.mark) << how << ", both passes together";
            /* a run that decided found no range past the deciding window */
            if (wantPass == 0) EXPECT_EQ(both.Ranges(), want.Ranges()) << how << ", both passes together";
        }
    }
}

TEST(WindowPassEquality, TablePassesOnPhotographsAndPages) {
    for (const bool colour : {true, false}) {
        cameraphotos::PhotoSpec spec;
        spec.width = 1280, spec.height = 960, spec.pageHeight = 0.8, spec.angle = 3, spec.colour = colour;
        spec.seed = 4;
        const cameraphotos::Photo p = cameraphotos::MakePhoto(spec);
        CompareRuns(p.pixels.data(), p.width, p.height, colour ? kAOPixel24 : kAOPixel8, 160,
                    colour ? "colour photograph" : "gray photograph", true);
    }
    textpages::PageSpec page;
    page.dpi = 300, page.widthInches = 4.1, page.heightInches = 3.3, page.seed = 12;
    const textpages::Page rendered = textpages::Turn(textpages::RenderPage(page), 1);
    for (const auto layout : {textpages::Layout::Rgbx32, textpages::Layout::Gray8}) {
        const textpages::Packed packed = textpages::Pack(rendered, layout);
        CompareRuns(packed.data.data(), packed.width, packed.height,
                    layout == textpages::Layout::Gray8 ? kAOPixel8 : kAOPixelRGBX, 300,
                    layout == textpages::Layout::Gray8 ? "gray text page" : "four-byte text page", true);
    }
    /* Light text on a dark page: the inverted pass finds what the first
     * one does not. */
    textpages::Packed negative = textpages::Pack(rendered, textpages::Layout::Gray8);
    for (uint8_t& v : negative.data) v = uint8_t(255 - v);
    CompareRuns(negative.data.data(), negative.width, negative.height, kAOPixel8, 300, "negative text page", true);
    const std::vector<uint8_t> noise = Random(size_t(1301) * 977 * 3, 21);
    CompareRuns(noise.data(), 1301, 977, kAOPixel24, 150, "random page", false);
}

/* The windows of several passes handed out together give the votes and the
 * result of the passes one window after another, also where a pass's votes
 * pass the limit without deciding (its later windows, and the later
 * passes', recognised in order): own ranges either way round, swept ranges
 * before them, limits from deciding at once to never; also with a spare
 * thread taking windows beside the team. */
TEST(WindowPassEquality, PassesHandedOutTogetherAsOneAfterAnother) {
    cameraphotos::PhotoSpec spec;
    spec.width = 1280, spec.height = 960, spec.pageHeight = 0.8, spec.angle = -3, spec.colour = false, spec.seed = 6;
    const cameraphotos::Photo photo = cameraphotos::MakePhoto(spec);
    textpages::PageSpec page;
    page.dpi = 300, page.widthInches = 4.1, page.heightInches = 3.3, page.seed = 12;
    const textpages::Packed text =
        textpages::Pack(textpages::Turn(textpages::RenderPage(page), 2), textpages::Layout::Gray8);
    textpages::Packed negative = text;
    for (uint8_t& v : negative.data) v = uint8_t(255 - v);
    struct Image {
        const uint8_t* pixels;
        int32_t width, height, dpi;
        const char* what;
    } images[] = {{photo.pixels.data(), photo.width, photo.height, 160, "gray photograph"},
                  {text.data.data(), text.width, text.height, 300, "text page"},
                  {negative.data.data(), negative.width, negative.height, 300, "negative text page"}};
    const std::vector<std::vector<AOPTableRange>> lists = {
        {{true, 0, 0, 0}, {true, 0, 0, 1}},
        {{true, 0, 0, 1}, {true, 0, 0, 0}},
        {{false, -1, 96, 0}, {false, 160, 256, 0}, {true, 0, 0, 0}, {true, 0, 0, 1}},
    };
    int32_t spareTook = 0;
    for (const Image& im : images)
        for (size_t l = 0; l < lists.size(); ++l)
            for (const int32_t limit : {kAOVoteLimitTable, 100, 300, 600, 1200, 2400}) {
                ::Run want(im.pixels, im.width, im.height, kAOPixel8, im.dpi, limit);
                const bool wantDecided = want.Plain(lists[l]);
                for (const int threads : {1, 8})
                    for (const bool findRanges : {false, true})
                        for (const bool spare : {false, true}) {
                            ::Run got(im.pixels, im.width, im.height, kAOPixel8, im.dpi, limit);
                            bool decided = false;
                            const auto together = [&] { decided = got.Together(lists[l], findRanges); };
                            OnThreads(threads, [&] {
                                if (spare)
                                    spareTook += WithSpare(together);
                                else
                                    together();
                            });
                            const std::string how = std::string(im.what) + ", list " + std::to_string(l) + ", limit " +
                                                    std::to_string(limit) + ", threads " + std::to_string(threads) +
                                                    (findRanges ? ", ranges found by the passes" : "") +
                                                    (spare ? ", with a spare thread" : "");
                            EXPECT_EQ(decided, wantDecided) << how;
                            EXPECT_EQ(got.votes, want.votes) << how;
                            EXPECT_EQ(got.degree, want.degree) << how;
                            EXPECT_EQ(got.mark, want.mark) << how;
                            EXPECT_EQ(got.Ranges(), want.Ranges()) << how;
                        }
            }
    /* Of the runs on eight threads, a spare thread waiting from the start
     * recognises windows in at least one (one team of the whole machine's
     * threads would have to finish each time before it woke). */
    EXPECT_GT(spareTook, 0);
}

/* Fresh blocks full of a value that shows where a block is read before it
 * is written: the blocks a run asks for uncleared (the point stores) then
 * hold it. */
void* Poisoned(size_t bytes) {
    void* p = malloc(bytes);
    if (p) memset(p, 0xA5, bytes);
    return p;
}

/* The point stores come uncleared: runs on stores full of that value (the
 * run's own, the helper threads', the pipeline's) give the votes and the
 * degree of runs on cleared ones, one window after another. */
TEST(WindowPassEquality, PointStoresTakenUnclearedAsCleared) {
    cameraphotos::PhotoSpec spec;
    spec.width = 1280, spec.height = 960, spec.pageHeight = 0.8, spec.angle = 2, spec.colour = false, spec.seed = 9;
    const cameraphotos::Photo photo = cameraphotos::MakePhoto(spec);
    const AOArea page{0, 0, photo.width - 1, photo.height - 1}, none{0, 0, 0, 0};
    double wantDegree = -2;
    ASSERT_EQ(AOP_Main(photo.pixels.data(), photo.width, photo.height, 160, kAOPixel8, 0, 0, 1, page, none,
                       &wantDegree), 0);
    for (const int32_t limit : {kAOVoteLimitTable, 300}) {
        ::Run want(photo.pixels.data(), photo.width, photo.height, kAOPixel8, 160, limit);
        want.OneAfterAnother();
        int64_t total = 0;
        for (const int32_t v : want.votes) total += v;
        EXPECT_GT(total, 0) << "the photograph gives votes";
        for (const int threads : {1, 8}) {
            const std::string how = "limit " + std::to_string(limit) + ", threads " + std::to_string(threads);
            ASSERT_EQ(SetAllocFunctions(Poisoned, free, realloc, malloc_usable_size), 1);
            ::Run got(photo.pixels.data(), photo.width, photo.height, kAOPixel8, 160, limit);
            memset(static_cast<void*>(got.points.data()), 0xA5, got.points.size() * sizeof(AOPoint));
            double degree = -2;
            int32_t status = -1;
            OnThreads(threads, [&] {
                got.BothSideBySide(nullptr, 0);
                status = AOP_Main(photo.pixels.data(), photo.width, photo.height, 160, kAOPixel8, 0, 0, 1, page,
                                  none, &degree);
            });
            SetAllocFunctions(nullptr, nullptr, nullptr, nullptr);
            EXPECT_EQ(got.votes, want.votes) << how;
            EXPECT_EQ(got.degree, want.degree) << how;
            EXPECT_EQ(got.mark, want.mark) << how;
            EXPECT_EQ(status, 0) << how;
            EXPECT_EQ(degree, wantDegree) << how;
        }
    }
}

TEST(WindowPassEquality, LuminancePlaneOfEveryColourCode) {
    for (const int32_t code : {kAOPixel24, kAOPixelRGBX, kAOPixelXRGB})
        for (const int32_t w : {37, 1001}) {
            const int32_t h = 5, bpp = AOBytesPerPixel(code);
            const std::vector<uint8_t> image = Random(size_t(w) * h * bpp, uint32_t(code));
            uint8_t* plane = AOPLuminanceBlock(w, h, code);
            ASSERT_NE(plane, nullptr) << code;
            /* rows in two stretches, the second from the middle */
            AOPLuminanceRows(image.data(), w, code, plane, 0, 2);
            AOPLuminanceRows(image.data(), w, code, plane, 2, h);
            for (int32_t y = 0; y < h; ++y)
                for (int32_t x = 0; x < w; ++x)
                    ASSERT_EQ(plane[y * w + x], AOPackedValue(image.data() + y * w * bpp, x, code)) << code << " " << w;
            FreeMemoryBlock(plane);
        }
    EXPECT_EQ(AOPLuminanceBlock(10, 10, kAOPixel8), nullptr);
    EXPECT_EQ(AOPLuminanceBlock(80, 10, kAOPixel1), nullptr);
    EXPECT_EQ(AOPLuminanceBlock(0, 10, kAOPixel24), nullptr);
}

}  // namespace
