/* A generated web of tractor-feed forms through the export, fed in several
 * strip schedules: the pages must be the forms cut at their perforations,
 * with the asked overlaps and crop, and the same whatever the schedule. */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "FormWeb.h"
#include "core/ImvaMemory.h"
#include "ImvaraCorrection.h"

namespace {

struct Page {
    int width = 0, height = 0, channels = 0;
    std::vector<uint8_t> pixels;
    bool operator==(const Page& o) const {
        return width == o.width && height == o.height && channels == o.channels && pixels == o.pixels;
    }
};

struct Feed {
    int channels = 1;       /* of the scan: 1 gray, 3 RGB */
    uint16_t outMode = 0;   /* 0: as scanned; 0x08 R G B and a fourth byte */
    bool crop = false;
    float overlapT = 0, overlapB = 0;
};

NIDATA Record(const scangen::FormWebSpec& spec, const scangen::FormWebTruth& t, const Feed& f, int rows) {
    NIDATA ni{};
    ni.Size = sizeof ni;
    ni.InImage.ScanType = 0;
    ni.InImage.ScanMode = f.channels == 1 ? 0x02 : 0x04;
    ni.InImage.BitsPerPixel = uint8_t(8 * f.channels);
    ni.InImage.Pixel = uint32_t(t.width);
    ni.InImage.Line = uint32_t(rows);
    ni.InImage.BytesPerLine = uint32_t(t.width * f.channels);
    ni.InImage.XRes = uint16_t(spec.dpi);
    ni.InImage.YRes = uint16_t(spec.dpi);
    ni.OutImage.OutMode = f.outMode;
    ni.OutImage.AutoCrop = f.crop ? 1 : 0;
    return ni;
}

/* Takes the page of one call, if any, and releases it. */
bool Take(long msg, long status, long ready, uint8_t* des, const NIDATA& ni, int channels, std::vector<Page>* pages) {
    EXPECT_EQ(msg, 0);
    EXPECT_EQ(status, 0);
    if (!ready) {
        EXPECT_EQ(des, nullptr);
        return false;
    }
    Page p;
    p.width = int(ni.OutImage.ImageWidth);
    p.height = int(ni.OutImage.ImageHeight);
    p.channels = channels;
    p.pixels.assign(des, des + size_t(p.width) * p.height * channels);
    imva::FreeMemoryBlock(des);
    pages->push_back(std::move(p));
    return true;
}

std::vector<Page> FeedWeb(const scangen::FormWebSpec& spec, const std::vector<uint8_t>& web, const Feed& f,
                      const std::vector<int>& strips) {
    const auto t = scangen::FormWebGround(spec);
    const int outChannels = f.outMode == 0x08 ? 4 : f.channels;
    std::vector<Page> pages;
    int y = 0;
    for (int rows : strips) {
        NIDATA ni = Record(spec, t, f, rows);
        uint8_t* des = nullptr;
        long ready = -1, status = -1;
        const long msg = ContFormPaper(web.data() + size_t(y) * t.width * f.channels, &des, &ni, &ready, &status, 0,
                                       11.0f, 22, f.overlapT, f.overlapB);
        Take(msg, status, ready, des, ni, outChannels, &pages);
        y += rows;
    }
    for (int calls = 0; calls < 10; ++calls) {
        NIDATA ni = Record(spec, t, f, 0);
        uint8_t* des = nullptr;
        long ready = -1, status = -1;
        static const uint8_t none = 0;
        const long msg = ContFormPaper(&none, &des, &ni, &ready, &status, 1, 11.0f, 22, f.overlapT, f.overlapB);
        if (!Take(msg, status, ready, des, ni, outChannels, &pages)) break;
    }
    return pages;
}

/* The web row and column where a page's first row lies, found by content
 * near the expected place; -1 when none matches. */
std::pair<int, int> Locate(const std::vector<uint8_t>& web, const scangen::FormWebTruth& t, int channels,
                           const Page& p, int nearRow, int nearCol) {
    for (int y = std::max(0, nearRow - 40); y <= nearRow + 40 && y < t.height; ++y)
        for (int x = std::max(0, nearCol - 8); x <= nearCol + 8 && x + p.width <= t.width; ++x) {
            const uint8_t* w = web.data() + (size_t(y) * t.width + x) * channels;
            bool same = true;
            for (int i = 0; i < p.width && same; ++i)
                for (int c = 0; c < 3 && c < channels; ++c) same = same && w[i * channels + c] == p.pixels[i * p.channels + c];
            if (same) return {y, x};
        }
    return {-1, -1};
}

class ContFormPaperWeb : public ::testing::TestWithParam<Feed> {};

TEST_P(ContFormPaperWeb, PagesAreTheFormsWhateverTheSchedule) {
    const Feed f = GetParam();
    scangen::FormWebSpec spec;
    spec.dpi = 100;
    spec.channels = f.channels;
    const auto t = scangen::FormWebGround(spec);
    std::vector<uint8_t> web(size_t(t.width) * t.height * f.channels);
    scangen::RenderFormWebRows(spec, 0, t.height, web.data(), t.width * f.channels);
    ContFormPaper(nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0, 0, 0, 0);

    const auto pages = FeedWeb(spec, web, f, scangen::StripSchedule(t.height, 64, 0, 1));
    ASSERT_EQ(pages.size(), 3u);
    for (const auto& strips : {scangen::StripSchedule(t.height, 0, 500, 7), scangen::StripSchedule(t.height, -1, 0, 0)}) {
        const auto again = FeedWeb(spec, web, f, strips);
        ASSERT_EQ(again.size(), pages.size());
        for (size_t k = 0; k < pages.size(); ++k) EXPECT_TRUE(again[k] == pages[k]) << "page " << k << " of " << strips.size() << " strips";
    }

    const int T = int(f.overlapT * spec.dpi + 0.5f), B = int(f.overlapB * spec.dpi + 0.5f);
    std::vector<int> bounds = {t.paperTop};
    bounds.insert(bounds.end(), t.perforations.begin(), t.perforations.end());
    bounds.push_back(t.paperEnd);
    const int paperW = t.paperRight - t.paperLeft;
    int prevCut = -1;
    for (size_t k = 0; k < pages.size(); ++k) {
        const Page& p = pages[k];
        if (f.crop) {
            /* The windowed edge search reaches its half window (0.02 inch) past each edge. */
            const int halfWindow = std::max(1, int(0.02 * spec.dpi + 0.5));
            EXPECT_NEAR(p.width, paperW + 2 * halfWindow, 1) << k;
        } else {
            EXPECT_EQ(p.width, t.width) << k;
        }
        const auto at = Locate(web, t, f.channels, p, bounds[k] - T, f.crop ? t.paperLeft - 2 : 0);
        ASSERT_GE(at.first, 0) << "page " << k << " is not a piece of the web";
        /* Every row of the page is the web's. */
        for (int r = 0; r < p.height; ++r)
            for (int x = 0; x < p.width; ++x) {
                const uint8_t* w = web.data() + (size_t(at.first + r) * t.width + at.second + x) * f.channels;
                const uint8_t* q = p.pixels.data() + (size_t(r) * p.width + x) * p.channels;
                for (int c = 0; c < 3 && c < f.channels; ++c) ASSERT_EQ(q[c], w[c]) << k << " " << r << " " << x;
                if (p.channels == 4) ASSERT_EQ(q[3], w[0]) << "the fourth byte repeats the first";
            }
        const int top = at.first + T, cut = at.first + p.height - B;
        /* The top edge within the search window, the cuts within the quiet rows beside each perforation. */
        EXPECT_NEAR(top, bounds[k], 4) << "page " << k;
        EXPECT_NEAR(cut, bounds[k + 1], 6) << "page " << k;
        if (prevCut >= 0) EXPECT_EQ(top, prevCut) << "page " << k << " starts at the previous cut";
        prevCut = cut;
    }
}

INSTANTIATE_TEST_SUITE_P(Feeds, ContFormPaperWeb,
                         ::testing::Values(Feed{1, 0, false, 0, 0}, Feed{1, 0, true, 0.3f, 0.2f},
                                           Feed{3, 0, true, 0.25f, 0.1f}, Feed{3, 0x08, false, 0.1f, 0.1f}));

}  // namespace

namespace {

/* Forms longer than the nominal length, their holes spaced to match: the
 * hole series puts the cut past 16 inches, and with both overlaps the page
 * is taller than a 16-inch buffer. One line of holes is enough: with the
 * left or the right line painted over with the paper beside it, the other
 * line's series cuts the page as both do. */
TEST(ContFormPaperLong, HoleBasedPageTallerThanSixteenInches) {
    scangen::FormWebSpec spec;
    spec.dpi = 100;
    spec.formLength = 16.5;
    spec.holesPerForm = 28;
    spec.forms = 2;
    spec.scanWidth = 11.0; /* 0.75 inch of backing beside the paper */
    const auto t = scangen::FormWebGround(spec);
    /* The line of holes painted over (-1 none, 0 left, 1 right), and the
     * backing on the left at 63, one level below paper: the left search
     * still starts at the paper edge, so its 0.6 inch reach takes in the
     * holes. */
    const struct {
        int erased;
        bool grayBacking;
    } webs[] = {{-1, false}, {0, false}, {1, false}, {1, true}};
    for (const auto& [erased, grayBacking] : webs) {
        std::vector<uint8_t> web(size_t(t.width) * t.height);
        scangen::RenderFormWebRows(spec, 0, t.height, web.data(), t.width);
        if (grayBacking)
            for (int y = 0; y < t.height; ++y)
                for (int x = 0; x < t.paperLeft; ++x) web[size_t(y) * t.width + x] = 63;
        if (erased >= 0) {
            const int cx = int(erased == 0 ? t.holeLeftX : t.holeRightX), r = int(spec.holeDiameter * spec.dpi) / 2 + 2;
            const int paperX = erased == 0 ? cx - r - 3 : cx + r + 3; /* the strip between the hole and the paper edge */
            for (double row : t.holeRows)
                for (int y = int(row) - r; y <= int(row) + r; ++y)
                    for (int x = cx - r; x <= cx + r; ++x)
                        web[size_t(y) * t.width + x] = web[size_t(y) * t.width + paperX];
        }
        ContFormPaper(nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0, 0, 0, 0);
        std::vector<Page> pages;
        /* The overlap asked changes between strips; the buffer keeps the first strip's room. */
        for (int y = 0, k = 0; y < t.height; y += 200, ++k) {
            const int rows = std::min(200, t.height - y);
            NIDATA ni = Record(spec, t, Feed{}, rows);
            uint8_t* des = nullptr;
            long ready = 0, status = 0;
            const long msg = ContFormPaper(web.data() + size_t(y) * t.width, &des, &ni, &ready, &status, 0, 14.0f,
                                           28, k % 2 ? 1.0f : 0.5f, 1.0f);
            Take(msg, status, ready, des, ni, 1, &pages);
        }
        ASSERT_GE(pages.size(), 1u) << erased << grayBacking;
        const Page& p = pages[0];
        EXPECT_GT(p.height, 16 * spec.dpi + 32) << erased << grayBacking;
        const auto at = Locate(web, t, 1, p, t.paperTop - 50, 0);
        ASSERT_GE(at.first, 0) << erased << grayBacking;
        EXPECT_EQ(0, std::memcmp(p.pixels.data() + size_t(p.height - 1) * p.width,
                                 web.data() + size_t(at.first + p.height - 1) * t.width, size_t(p.width)));
        EXPECT_NEAR(at.first + p.height - spec.dpi, t.perforations[0], 6) << erased << grayBacking;
    }
    ContFormPaper(nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0, 0, 0, 0);
}

}  // namespace

namespace {

/* A colour web of the long forms with only the left line of holes, the
 * holes tinted so that each channel lies `tint` levels from their
 * brightness: within 11 levels they are still neutral dark holes and cut
 * the page by their series, from 12 on they are not holes. */
TEST(ContFormPaperLong, TintedHolesCountWithin11LevelsOfNeutral) {
    scangen::FormWebSpec spec;
    spec.dpi = 100;
    spec.channels = 3;
    spec.formLength = 16.5;
    spec.holesPerForm = 28;
    spec.forms = 2;
    const auto t = scangen::FormWebGround(spec);
    for (auto [tint, holeCut] : {std::pair<int, bool>{11, true}, {12, false}}) {
        std::vector<uint8_t> web(size_t(t.width) * t.height * 3);
        scangen::RenderFormWebRows(spec, 0, t.height, web.data(), t.width * 3);
        const int r = int(spec.holeDiameter * spec.dpi) / 2 + 2;
        for (double row : t.holeRows)
            for (int y = int(row) - r; y <= int(row) + r; ++y) {
                uint8_t* line = web.data() + size_t(y) * t.width * 3;
                const int right = int(t.holeRightX), paperX = right + r + 3;
                for (int x = right - r; x <= right + r; ++x)
                    std::memcpy(line + 3 * x, line + 3 * paperX, 3);
                for (int x = int(t.holeLeftX) - r; x <= int(t.holeLeftX) + r; ++x) {
                    uint8_t* px = line + 3 * x;
                    if (px[0] < 48 && px[0] >= tint) px[0] = uint8_t(px[1] + tint), px[2] = uint8_t(px[1] - tint);
                }
            }
        ContFormPaper(nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0, 0, 0, 0);
        std::vector<Page> pages;
        for (int y = 0; y < t.height; y += 200) {
            const int rows = std::min(200, t.height - y);
            NIDATA ni = Record(spec, t, Feed{3}, rows);
            uint8_t* des = nullptr;
            long ready = 0, status = 0;
            const long msg = ContFormPaper(web.data() + size_t(y) * t.width * 3, &des, &ni, &ready, &status, 0, 14.0f,
                                           28, 0.5f, 1.0f);
            Take(msg, status, ready, des, ni, 3, &pages);
        }
        ASSERT_GE(pages.size(), 1u) << tint;
        if (holeCut)
            EXPECT_GT(pages[0].height, 16 * spec.dpi + 32) << tint;
        else
            EXPECT_LT(pages[0].height, 16 * spec.dpi) << tint;
    }
    ContFormPaper(nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0, 0, 0, 0);
}

}  // namespace
