/* Chart proofreading: the seat windows and sizes per resolution, the
 * statuses, the files it writes (only into the reference folder), and the
 * round trip: the files measured on a chart correct that chart's scale. */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "ImFixtures.h"
#include "TempDir.h"
#include "core/ImvaDebug.h"
#include "core/ImvaMemory.h"
#include "im/ImProofread.h"
#include "im/ImReference.h"
#include "ImvaraCorrection.h"
#include "MagnificationChart.h"

namespace {

using imtest::Record;
using imtest::ReferenceFolder;

std::vector<uint8_t> ProofreadRequest(uint16_t algorithm, uint8_t chartType, uint16_t channel, uint16_t dpi) {
    std::vector<uint8_t> r(15, 0);
    memcpy(&r[0], &algorithm, 2);
    r[8] = chartType;
    memcpy(&r[9], &channel, 2);
    memcpy(&r[13], &dpi, 2);
    return r;
}

long Proofread(const std::vector<uint8_t>& page, int width, int height, std::vector<uint8_t> request,
               long* status, int bits = 8, int bytesPerLine = 0) {
    NIDATA n = Record(width, height, bits, bits == 8 ? 2 : 4, bytesPerLine);
    uint8_t des = 0;
    return ImageMagnificationProofread(page.data(), &des, &n, request.data(), nullptr, status);
}

TEST(ImProofread, SizesPerResolution) {
    struct Case {
        int dpi, S, standard;
    };
    const Case cases[] = {{150, 142, 141}, {200, 189, 188}, {300, 284, 283}, {400, 378, 377}, {600, 567, 566}};
    const std::vector<uint8_t> blank(64 * 64, 255);
    for (const Case& c : cases) {
        ASSERT_EQ(imva::Proofread_Main(blank.data(), 64, 64, 1, c.dpi, 1, nullptr), 0);
        const auto& s = imva::ProofreadModuleState();
        EXPECT_EQ(s.blockSize, c.S) << c.dpi;
        EXPECT_EQ(s.standardWidth, c.standard) << c.dpi; /* no side above the expected size */
        EXPECT_EQ(s.xLineCount, 2);
        EXPECT_EQ(s.blockCount, 4);
    }
}

/* One corner block (in the last row and column) measures the edges: its
 * width and height against the expected size settle the standard, the
 * truncated expected size while fewer sides lie above it than not, one
 * more from a tie on. */
TEST(ImProofread, StandardBlockSizeFromTheSidesAboveTheExpectedSize) {
    const struct {
        int dpi, width, height, standard;
    } cases[] = {
        {150, 141, 141, 141}, {150, 142, 141, 142}, {150, 141, 142, 142}, {150, 142, 142, 142},
        {150, 100, 300, 142}, {600, 566, 566, 566}, {600, 567, 566, 567}, {600, 566, 567, 567},
    };
    const std::vector<uint8_t> print(size_t(700) * 700, 255);
    imva::ProofreadState& s = imva::ProofreadModuleState();
    const imva::ProofreadState saved = s; /* the module's state, put back for the cases after */
    for (const auto& c : cases) {
        s.resolution = c.dpi, s.imageChannel = 1;
        s.width = s.height = 700;
        s.searchMask = 2, s.blockSize = 1000; /* every block in the last row and column */
        s.blockCount = 1, s.rightEdgeX = c.width, s.bottomEdgeY = c.height;
        for (auto* v : {&s.sets[0].pointX, &s.sets[0].pointY, &s.sets[0].width, &s.sets[0].height,
                        &s.sets[0].widthVar, &s.sets[0].heightVar})
            v->assign(1, 0);
        imva::ComputeBlockVariationData(print.data(), {0}, {0}, 24.0);
        EXPECT_EQ(s.standardWidth, c.standard) << c.dpi << ": " << c.width << " x " << c.height;
        EXPECT_EQ(s.standardHeight, c.standard);
        EXPECT_EQ(s.sets[0].widthVar[0], c.width - c.standard);
        EXPECT_EQ(s.sets[0].heightVar[0], c.height - c.standard);
        EXPECT_EQ(s.newTotalPixelCount, c.standard * c.standard);
    }
    s = saved;
}

TEST(ImProofread, AFirstBlockThatRepeatsTakesZeroByZero) {
    /* A first block at or right of the next point (x 300, the next 0) and
     * outside the last row and column repeats the block before it, and has
     * none: it takes 0 x 0, and stores no point. */
    const std::vector<uint8_t> print(size_t(700) * 700, 255);
    imva::ProofreadState& s = imva::ProofreadModuleState();
    const imva::ProofreadState saved = s;
    s.resolution = 150, s.imageChannel = 1;
    s.width = s.height = 700;
    s.searchMask = 3, s.blockSize = 142; /* K = 213: the last column from x 478 on */
    s.blockCount = 1, s.rightEdgeX = s.bottomEdgeY = 690;
    for (auto* v : {&s.sets[0].pointX, &s.sets[0].pointY, &s.sets[0].width, &s.sets[0].height,
                    &s.sets[0].widthVar, &s.sets[0].heightVar})
        v->assign(1, 7);
    imva::ComputeBlockVariationData(print.data(), {300}, {0}, 24.0);
    EXPECT_EQ(s.sets[0].width[0], 0);
    EXPECT_EQ(s.sets[0].height[0], 0);
    EXPECT_EQ(s.sets[0].pointX[0], 7);
    s = saved;
}

TEST(ImProofread, SeatSearchWindows) {
    /* chart type, dpi, last column and last row of the windows on the seat
     * row and seat column: (X0 + half + M - 2, Y0 + half), (X0 + half, Y0 + half + M - 2) */
    struct Case {
        uint8_t type;
        int dpi, lastX, rowY, colX, lastY;
    };
    const Case cases[] = {{1, 150, 151, 170, 150, 171}, {2, 150, 167, 180, 166, 181}, {1, 300, 278, 354, 275, 357},
                          {2, 300, 348, 368, 345, 371}, {1, 600, 592, 711, 585, 718}};
    for (const Case& c : cases) {
        const int W = 800, H = 800;
        for (int beyond = 0; beyond < 2; ++beyond) {
            std::vector<uint8_t> page(size_t(W) * H, 255);
            page[size_t(c.rowY) * W + c.lastX + beyond] = 10;
            page[size_t(c.lastY + beyond) * W + c.colX] = 10;
            ASSERT_EQ(imva::Proofread_Main(page.data(), W, H, 1, c.dpi, c.type, nullptr), 0);
            const auto& s = imva::ProofreadModuleState();
            EXPECT_EQ(s.foundX, beyond ? 0 : c.lastX) << c.dpi << " type " << int(c.type);
            EXPECT_EQ(s.foundY, beyond ? 0 : c.lastY) << c.dpi << " type " << int(c.type);
        }
    }
}

TEST(ImProofread, Statuses) {
    ReferenceFolder f;
    const std::vector<uint8_t> page(200 * 200, 255);
    struct Case {
        uint8_t type;
        uint16_t channel, dpi;
        long result, status;
        bool files;
    };
    const Case cases[] = {
        {0, 1, 150, -4002, -1015, false}, {3, 1, 150, -4002, -1015, false}, {1, 1, 250, -4001, -1015, false},
        {1, 4, 150, 0, 0, false},         {1, 0, 150, 0, 0, false},         {2, 3, 600, 0, 0, true},
    };
    for (const Case& c : cases) {
        long status = 1;
        EXPECT_EQ(Proofread(page, 200, 200, ProofreadRequest(1, c.type, c.channel, c.dpi), &status), c.result)
            << int(c.type) << " " << c.dpi;
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(!f.Files().empty(), c.files) << int(c.type) << " " << c.channel;
    }
    long status = 1;
    auto request = ProofreadRequest(1, 1, 1, 150);
    NIDATA n = Record(200, 200, 8, 2);
    EXPECT_EQ(ImageMagnificationProofread(page.data(), nullptr, &n, request.data(), nullptr, &status), -4007);
    EXPECT_EQ(status, -1018);
    EXPECT_EQ(Proofread(page, 200, 200, request, &status, 8, 199), -4003); /* short rows: an illegal record */
    EXPECT_EQ(status, -1007);
    /* No folder to write to: the failure is reported. */
    const std::string tooLong = "/" + std::string(300, 'x');
    imva::ImSetReferenceFolders(tooLong.c_str(), tooLong.c_str());
    EXPECT_EQ(Proofread(page, 200, 200, request, &status), -4005);
    EXPECT_EQ(status, -1015);
}

TEST(ImProofread, SmallPagesAndMissingLines) {
    ReferenceFolder f;
    for (int dpi : {150, 200, 300, 400, 600})
        for (uint8_t type : {1, 2})
            for (auto [w, h] : {std::pair{1, 1}, {3, 2}, {40, 700}, {700, 40}}) {
                std::vector<uint8_t> page(size_t(w) * h, 0); /* all dark: every pixel a line */
                long status = 1;
                EXPECT_EQ(Proofread(page, w, h, ProofreadRequest(1, type, 1, dpi), &status), 0) << w << "x" << h;
            }
    /* A chart whose fourth vertical line is missing counts the lines before it. */
    corrpages::ChartSpec spec;
    auto page = corrpages::RenderChart(spec);
    const double pitch = 150 / 25.4 * 24.0;
    const int gone = int(std::lround(spec.firstX + 3 * pitch));
    for (int y = 0; y < spec.height; ++y)
        if (page[size_t(y) * spec.width + gone - 1] == 255) /* not a horizontal line's row */
            for (int d = 0; d < spec.lineWidth; ++d) page[size_t(y) * spec.width + gone + d] = 255;
    ASSERT_EQ(imva::Proofread_Main(page.data(), spec.width, spec.height, 1, 150, 1, nullptr), 0);
    EXPECT_EQ(imva::ProofreadModuleState().xLineCount, 2 + 2);
    ASSERT_GT(imva::ProofreadModuleState().foundX, 0);
    /* A page without lines next: the chart's positions are not carried over. */
    const std::vector<uint8_t> blank(200 * 200, 255);
    ASSERT_EQ(imva::Proofread_Main(blank.data(), 200, 200, 1, 150, 1, nullptr), 0);
    EXPECT_EQ(imva::ProofreadModuleState().foundX, 0);
    EXPECT_EQ(imva::ProofreadModuleState().foundY, 0);
}

TEST(ImProofread, EveryAllocationFailingIsReported) {
    /* Eighteen result arrays, the two point arrays, the two line arrays and
     * the print buffer come from the library allocator: each failing gives
     * -4001. The debug image's copy failing only drops that image. */
    const std::vector<uint8_t> page(200 * 200, 255);
    for (uint64_t k = 1; k <= 24; ++k) {
        imva::SetAllocationFailure(k);
        const int32_t r = imva::Proofread_Main(page.data(), 200, 200, 1, 150, 1, nullptr);
        imva::SetAllocationFailure(0);
        EXPECT_EQ(r, k <= 23 ? -4001 : 0) << k;
    }
}

TEST(ImProofread, AnUnsupportedResolutionIsLoggedByEveryStepThatTestsIt) {
    /* The search mask, the seat, the line count and the result sets. */
    vexo_test::TempDir dir;
    imva::DebugVarInitilize(1, dir.path().c_str());
    const std::vector<uint8_t> page(200 * 200, 255);
    EXPECT_EQ(imva::Proofread_Main(page.data(), 200, 200, 1, 250, 1, nullptr), -4001);
    imva::DebugVarInitilize(0, "");
    const std::string log = vexo_test::ReadFile(dir.file("DebugLog.Log"));
    size_t lines = 0;
    for (size_t at = log.find("no support dpi!"); at != std::string::npos; at = log.find("no support dpi!", at + 1))
        ++lines;
    EXPECT_EQ(lines, 4u);
    EXPECT_NE(log.find("SetInitSeat start"), std::string::npos);
    EXPECT_NE(log.find("allocate memory failed!"), std::string::npos);
}

int Spacing(const std::vector<int>& starts, size_t from, size_t to, int* least, int* most) {
    *least = 1 << 30;
    *most = 0;
    for (size_t i = from; i + 1 < to; ++i) {
        *least = std::min(*least, starts[i + 1] - starts[i]);
        *most = std::max(*most, starts[i + 1] - starts[i]);
    }
    return int(to - from);
}

TEST(ImProofread, ChartRoundTrip) {
    struct Case {
        double scaleX, scaleY;
        int channels;
    };
    for (const Case& c : {Case{1.03, 0.97, 1}, Case{0.98, 1.025, 1}, Case{1.03, 1.0, 3}}) {
        ReferenceFolder f;
        corrpages::ChartSpec spec;
        spec.scaleX = c.scaleX;
        spec.scaleY = c.scaleY;
        /* The page ends just after a line, which the measurement takes as
         * the chart's right (bottom) edge. */
        const double pitch = 150 / 25.4 * 24.0;
        spec.width = int(std::lround(spec.firstX + 7 * pitch * c.scaleX)) + 30;
        spec.height = int(std::lround(spec.firstY + 9 * pitch * c.scaleY)) + 30;
        const auto gray = corrpages::RenderChart(spec);
        long status = 1;
        ASSERT_EQ(Proofread(gray, spec.width, spec.height, ProofreadRequest(1, 1, 1, 150), &status), 0);
        auto files = f.Files();
        std::sort(files.begin(), files.end());
        EXPECT_EQ(files, (std::vector<std::string>{"BrenmoIMPD.ini", "BrenmoIMPD150.ini"}));
        const auto& s = imva::ProofreadModuleState();
        EXPECT_EQ(s.foundX, spec.firstX);
        EXPECT_EQ(s.foundY, spec.firstY);
        imva::ImIniText ini;
        ASSERT_TRUE(ini.Load(f.path() + "BrenmoIMPD.ini"));
        int32_t sbcw = 0, sbch = 0, varCnt = 0, xCnt = 0, yCnt = 0;
        ini.Int("IMP150", "StdBlockChartWidth150", &sbcw);
        ini.Int("IMP150", "StdBlockChartHeight150", &sbch);
        ini.Int("IMP150", "VariationDataCnt150", &varCnt);
        ini.Int("IMP150", "XpositionCnt150", &xCnt);
        ini.Int("IMP150", "YpositionCnt150", &yCnt);
        EXPECT_TRUE(sbcw == 141 || sbcw == 142) << sbcw;
        EXPECT_EQ(sbch, sbcw);
        EXPECT_EQ(varCnt, xCnt * yCnt);

        /* The magnification with these files, on the page they were measured on. */
        const auto page = corrpages::RenderChart([&] {
            auto p = spec;
            p.channels = c.channels;
            return p;
        }());
        std::vector<uint8_t> out(page.size());
        NIDATA n = Record(spec.width, spec.height, 8 * c.channels, c.channels == 1 ? 2 : 4);
        const uint16_t request[4] = {1, 0, 150, 0};
        ASSERT_EQ(ImageMagnification(page.data(), out.data(), &n, const_cast<uint16_t*>(request), nullptr, &status), 0);
        std::vector<uint8_t> plane(size_t(spec.width) * spec.height);
        for (size_t i = 0; i < plane.size(); ++i) plane[i] = out[i * c.channels + (c.channels - 1)];

        const int row = spec.firstY + 70, col = spec.firstX + 70;
        for (bool across : {true, false}) {
            const auto before = corrpages::ChartLineStarts(gray.data(), spec.width, spec.height, across, across ? row : col);
            const auto after = corrpages::ChartLineStarts(plane.data(), spec.width, spec.height, across, across ? row : col);
            ASSERT_GE(before.size(), 6u);
            /* The lines that start blocks; the edge line beyond them moves
             * with the last block, which keeps its measured width. */
            const size_t starts = size_t((across ? xCnt : yCnt) - 1);
            ASSERT_EQ(before.size(), starts + 1);
            ASSERT_GE(after.size(), starts);
            EXPECT_EQ(after[0], across ? spec.firstX : spec.firstY);
            int least, most;
            Spacing(before, 0, starts, &least, &most);
            const double scale = across ? c.scaleX : c.scaleY;
            if (scale != 1.0) EXPECT_GT(std::abs(least - sbcw) + std::abs(most - sbcw), 4) << across;
            Spacing(after, 0, starts, &least, &most);
            EXPECT_GE(least, sbcw - 1) << across << " " << c.scaleX;
            EXPECT_LE(most, sbcw + 1) << across << " " << c.scaleX;
        }
    }
}

TEST(ImProofread, ColourAndPaddedChartsMeasureAsGray) {
    corrpages::ChartSpec spec;
    spec.scaleX = 1.03;
    const auto gray = corrpages::RenderChart(spec);
    std::string files[3];
    for (int form = 0; form < 3; ++form) {
        ReferenceFolder f;
        std::vector<uint8_t> page = gray;
        int bits = 8, stride = spec.width;
        if (form == 1) { /* colour */
            spec.channels = 3;
            page = corrpages::RenderChart(spec);
            spec.channels = 1;
            bits = 24;
            stride = 3 * spec.width;
        } else if (form == 2) { /* padded gray rows */
            stride = spec.width + 5;
            page.assign(size_t(stride) * spec.height, 0);
            for (int y = 0; y < spec.height; ++y)
                memcpy(&page[size_t(y) * stride], &gray[size_t(y) * spec.width], size_t(spec.width));
        }
        long status = 1;
        ASSERT_EQ(Proofread(page, spec.width, spec.height, ProofreadRequest(1, 1, 1, 150), &status, bits, stride), 0);
        files[form] = f.Read("BrenmoIMPD150.ini");
    }
    EXPECT_FALSE(files[0].empty());
    EXPECT_EQ(files[1], files[0]);
    EXPECT_EQ(files[2], files[0]);
}

TEST(ImProofread, FlatbedRequestWritesFlatbedFiles) {
    ReferenceFolder f;
    corrpages::ChartSpec spec;
    spec.width = 1000;
    spec.height = 1200;
    const auto page = corrpages::RenderChart(spec);
    long status = 1;
    ASSERT_EQ(Proofread(page, spec.width, spec.height, ProofreadRequest(2, 1, 2, 150), &status), 0);
    auto files = f.Files();
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"BrenmoIMPDFB.ini", "BrenmoIMPDFB150.ini"}));
}

}  // namespace
