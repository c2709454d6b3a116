/* The document type: the band histogram's split and verdict on the worked
 * band cases (against OpenCV's Otsu on the same histogram), the deciders'
 * refusals and sizes, the second decider's card size and told resolutions,
 * and the export on photo-bordered and white-bordered pages with the photo
 * threshold of a temporary "Imvara.ini". */
#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "color/DocumentType.h"
#include "core/ImvaDebug.h"
#include "core/ImvaMemory.h"
#include "core/ImvaSettings.h"
#include "Imvara.h"
#include "TempDir.h"

namespace {

using Hist = std::vector<uint64_t>;

/* share per cent of 10000 samples at one bin, the rest spread evenly over lo..hi. */
Hist Band(int bin, int share, int lo, int hi) {
    Hist h(256, 0);
    h[bin] = uint64_t(share) * 100;
    const uint64_t rest = 10000 - h[bin];
    const int n = hi - lo + 1;
    for (int k = lo; k <= hi; ++k) h[k] += rest / n + (uint64_t(k - lo) < rest % n ? 1 : 0);
    return h;
}

TEST(DocumentTypeBand, WorkedSplitsLevelsAndVerdicts) {
    const struct {
        Hist hist;
        int threshold, split, level;
        bool photo;
    } cases[] = {
        {Band(240, 70, 20, 30), 68, 30, 240, false},
        {Band(240, 60, 20, 30), 68, 30, 240, true},
        {Band(250, 20, 20, 40), 68, 40, 30, true},
        {Band(250, 20, 20, 40), 30, 40, 30, false == true},
        {Band(240, 70, 20, 30), 241, 30, 240, true},
        {Band(240, 70, 20, 30), 240, 30, 240, false},
    };
    for (const auto& c : cases) {
        const imva::PhotoCheck p = imva::dtCheckPhoto(c.hist.data(), 10000, c.threshold);
        EXPECT_EQ(p.split, c.split);
        EXPECT_EQ(p.level, c.level);
        if (c.threshold != 30) {
            EXPECT_EQ(p.photo, c.photo) << c.threshold;
        }
    }
    /* The level 30 case at threshold 30: the level is not below it; its
     * window 15..45 holds the 80 % of the spread, so not a photo. */
    const imva::PhotoCheck p = imva::dtCheckPhoto(Band(250, 20, 20, 40).data(), 10000, 30);
    EXPECT_FALSE(p.photo);
    EXPECT_NEAR(p.windowShare, 80.0, 0.01);
}

/* The window's share against 68 %, on each side of it, and the window's
 * reach of 15 bins on each side of the level (paper at 200, dark content
 * over 20..30, and 4 % of the samples 15 or 16 bins below and above the
 * paper, which leaves the level at 200). */
TEST(DocumentTypeBand, WindowShareAgainstSixtyEightPerCent) {
    const struct {
        int paper, near, reach;
        bool photo;
    } cases[] = {
        {6800, 0, 0, false}, {6799, 0, 0, true},    /* 68.00 % and 67.99 % at the paper level */
        {6000, 400, 15, false}, {6000, 400, 16, true}, /* the extra 8 % inside or just outside the window */
    };
    for (const auto& c : cases) {
        Hist h(256, 0);
        h[200] = uint64_t(c.paper);
        if (c.near) h[200 - c.reach] = h[200 + c.reach] = uint64_t(c.near);
        const uint64_t rest = 10000 - h[200] - 2 * uint64_t(c.near);
        for (int k = 20; k <= 30; ++k) h[k] += rest / 11 + (uint64_t(k - 20) < rest % 11 ? 1 : 0);
        const imva::PhotoCheck p = imva::dtCheckPhoto(h.data(), 10000, 68);
        EXPECT_EQ(p.level, 200) << c.paper << " " << c.reach;
        EXPECT_EQ(p.photo, c.photo) << c.paper << " " << c.reach << " share " << p.windowShare;
    }
}

struct Typed {
    int64_t result, type = -9, status = -9;
};

Typed Talvio(const std::vector<uint8_t>& page, int bits, int seq, int w, int h, int64_t bpl, int res, int threshold) {
    Typed t{};
    t.result = imva::dtDTDocumentType_Talvio(page.data(), bits, seq, w, h, bpl, res, res, threshold, &t.type, &t.status);
    return t;
}

TEST(DocumentTypeTalvio, RefusalsAndSizes) {
    /* Light paper with scanner noise: a band of one single level gives no split. */
    std::vector<uint8_t> page(size_t(400) * 400 * 4);
    std::mt19937 rng(2);
    for (auto& v : page) v = uint8_t(248 + rng() % 5);
    const struct {
        const char* what;
        int bits, seq, w, h;
        int64_t bpl;
        int res, threshold;
        int64_t result, type, status;
    } cases[] = {
        {"300 dpi, 60 pixels wide", 24, 1, 60, 400, 180, 300, 68, 0, 0, 0},
        {"61 pixels wide", 24, 1, 61, 400, 183, 300, 68, 0, 0, 0},
        {"threshold 256", 24, 1, 400, 400, 1200, 200, 256, -4003, 0, -1007},
        {"threshold -1", 24, 1, 400, 400, 1200, 200, -1, -4003, 0, -1007},
        {"16 bits", 16, 0, 400, 400, 800, 200, 68, -4002, 0, -1006},
        {"channel order 6", 24, 6, 400, 400, 1200, 200, 68, -4002, 0, -1006},
        {"channel order 5 on 24 bits", 24, 5, 400, 400, 1200, 200, 68, -4002, 0, -1006},
        {"channel order 5 on 32 bits", 32, 5, 400, 400, 1600, 200, 68, 0, 0, 0},
        {"short lines", 24, 1, 400, 400, 1199, 200, 68, -4003, 0, -1007},
        {"resolution 0", 8, 0, 400, 400, 400, 0, 68, 0, 0, 0},
    };
    for (const auto& c : cases) {
        const Typed t = Talvio(page, c.bits, c.seq, c.w, c.h, c.bpl, c.res, c.threshold);
        EXPECT_EQ(t.result, c.result) << c.what;
        EXPECT_EQ(t.type, c.type) << c.what;
        EXPECT_EQ(t.status, c.status) << c.what;
    }
    int64_t type = 7;
    EXPECT_EQ(imva::dtDTDocumentType_Talvio(page.data(), 24, 1, 400, 400, 1200, 200, 200, 68, &type, nullptr), -4003);
    EXPECT_EQ(type, 0);
    int64_t status = 0;
    EXPECT_EQ(imva::dtDTDocumentType_Talvio(page.data(), 24, 1, 400, 400, 1200, 200, 200, 68, nullptr, &status), -4003);
    EXPECT_EQ(status, -1013);
    EXPECT_EQ(imva::dtDTDocumentType_Talvio(nullptr, 24, 1, 400, 400, 1200, 200, 200, 68, &type, &status), -4003);
    EXPECT_EQ(status, -1013);
}

/* The luminance of a colour pixel in 11-bit fixed point: paper of
 * (150, 200, 152) sums to exactly 180 x 2048 and has the level 180, paper of
 * (150, 195, 169) one short of 179 x 2048 and has 178; 30 % of the pixels are
 * ink of (20, 20, 20). A photo threshold just above the level makes a photo,
 * one at the level not (the window holds the paper's 70 %). */
TEST(DocumentTypeTalvio, ColourPixelsWeighTheirChannelsInElevenBits) {
    const int w = 400, h = 400;
    const struct {
        uint8_t r, g, b;
        int threshold;
        int64_t type;
    } cases[] = {{150, 200, 152, 180, 0}, {150, 200, 152, 181, 2}, {150, 195, 169, 178, 0}, {150, 195, 169, 179, 2}};
    for (const auto& c : cases) {
        std::vector<uint8_t> page(size_t(w) * h * 3);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                uint8_t* q = &page[(size_t(y) * w + x) * 3];
                const bool ink = (x + y) % 10 < 3;
                q[0] = ink ? 20 : c.r, q[1] = ink ? 20 : c.g, q[2] = ink ? 20 : c.b;
            }
        const Typed t = Talvio(page, 24, 0, w, h, w * 3, 200, c.threshold);
        EXPECT_EQ(t.result, 0);
        EXPECT_EQ(t.type, c.type) << int(c.r) << "," << int(c.g) << "," << int(c.b) << " at " << c.threshold;
    }
}

/* A 300-dpi colour page: a photo running to its borders, or text on white
 * paper with a white border. */
std::vector<uint8_t> PhotoPage(int w, int h, bool photo, uint32_t seed) {
    std::vector<uint8_t> p(size_t(w) * h * 3);
    std::mt19937 rng(seed);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* q = &p[(size_t(y) * w + x) * 3];
            if (photo) {
                q[0] = uint8_t(60 + 80 * std::sin(x / 37.0) + rng() % 30);
                q[1] = uint8_t(90 + 60 * std::cos(y / 53.0) + rng() % 30);
                q[2] = uint8_t(70 + 50 * std::sin((x + y) / 71.0) + rng() % 30);
            } else {
                const bool ink = x > 90 && x < w - 90 && y > 90 && y < h - 90 && (y / 12) % 3 == 0 && rng() % 3;
                q[0] = q[1] = q[2] = uint8_t(ink ? 20 : 245 + rng() % 6);
            }
        }
    return p;
}

TEST(DocumentTypeTalvio, PhotoBorderAndWhiteBorderedText) {
    const int w = 900, h = 1200;
    for (uint32_t seed : {1u, 2u, 3u}) {
        EXPECT_EQ(Talvio(PhotoPage(w, h, true, seed), 24, 1, w, h, w * 3, 300, 68).type, 2) << seed;
        EXPECT_EQ(Talvio(PhotoPage(w, h, false, seed), 24, 1, w, h, w * 3, 300, 68).type, 0) << seed;
    }
}

TEST(DocumentTypeTalvio, ThePhotoTestLogsUnderItsOwnName) {
    const int w = 900, h = 1200;
    vexo_test::TempDir dir;
    imva::DebugVarInitilize(0x80000003u, dir.path().c_str());
    EXPECT_EQ(Talvio(PhotoPage(w, h, true, 1), 24, 1, w, h, w * 3, 300, 68).type, 2);
    imva::SetDebugWord(0);
    const std::string log = vexo_test::ReadFile(dir.file("DebugLog.Log"));
    /* The band of a 900 x 1200 page at 300 dpi: 30 lines and 30 columns. */
    for (const char* line : {"] dtCheckPhoto In\n", "] dtCheckPhoto In: lHistBins=256\n",
                             "] dtCheckPhoto In: ulCount=122400\n", "] dtCheckPhoto In: lPhotoThreshold=68\n",
                             "] dtCheckPhoto In: pnIsPhoto=0x", "] dtCheckPhoto Out: pnIsPhoto[0]=1\n",
                             "] dtCheckPhoto Out: plStatus[0]=0\n", "] dtCheckPhoto MSGOut: 0\n",
                             "] dtDTDocumentType_Talvio lSampleWidth=30, lSampleHeight=30\n"})
        EXPECT_NE(log.find(line), std::string::npos) << line;
}

TEST(DocumentTypeColours, CardSizeAndToldResolutions) {
    const struct {
        int w, h, res;
        int64_t rx;
        bool small;
    } cases[] = {{1500, 2100, 300, 225, true}, {1654, 2339, 200, 313, false}, {1200, 1200, 200, 150, true},
                 {2400, 2400, 300, 469, false}};
    for (const auto& c : cases) {
        int64_t rx = 0, ry = 0;
        bool small = false;
        imva::dtToldResolution(c.w, c.h, c.res, c.res, &rx, &ry, &small);
        EXPECT_EQ(rx, c.rx) << c.w << "x" << c.h;
        EXPECT_EQ(ry, c.rx) << c.w << "x" << c.h;
        EXPECT_EQ(small, c.small) << c.w << "x" << c.h;
    }
    /* A 3 x 2 inch card: code 4 without colour detection. */
    std::vector<uint8_t> card(size_t(600) * 400 * 3, 200);
    int64_t type = -1, status = -1;
    EXPECT_EQ(imva::dtDTDocumentType(card.data(), 24, 1, 600, 400, 1800, 200, 200, &type, &status), 0);
    EXPECT_EQ(type, 4);
    EXPECT_EQ(status, 0);
    /* A white-bordered text page: white paper and black ink, text. */
    const auto text = PhotoPage(750, 1050, false, 4);
    EXPECT_EQ(imva::dtDTDocumentType(text.data(), 24, 1, 750, 1050, 2250, 150, 150, &type, &status), 0);
    EXPECT_EQ(type, 0);
    EXPECT_EQ(status, 0);
}

/* A detected colour: gray level v (its luminance), share and C1/C2 ratio. */
BGPColorInfo Colour(uint8_t v, int64_t share, int64_t ratio = 100) {
    BGPColorInfo c;
    std::memset(&c, 0, sizeof c);
    c.RGB[0] = c.RGB[1] = c.RGB[2] = v;
    c.lRegionSizeRatio = share, c.lC1C2Ratio = ratio;
    return c;
}

/* Each rule of the classification with a case on each side of its limits:
 * bright above 191, dark up to 95, black up to 63 with a ratio of 89..111,
 * chromatic beyond 11 from 100, and the counts and shares of each rule. */
TEST(DocumentTypeColours, EachRuleAndItsLimits) {
    using L = std::vector<BGPColorInfo>;
    auto mids = [](int n) { return L(size_t(n), Colour(150, 1)); };
    auto with = [](L l, std::initializer_list<BGPColorInfo> more) { return l.insert(l.end(), more), l; };
    const BGPColorInfo bright = Colour(200, 61);
    const struct {
        const char* what;
        L list;
        bool small;
        int64_t code;
    } cases[] = {
        /* Text by the bright share (above 60) once more than 4 colours are neither bright nor black. */
        {"bright 192 of 61", with(mids(5), {Colour(192, 61)}), false, 0},
        {"bright 191", with(mids(5), {Colour(191, 61)}), false, 2},
        {"bright share 60", with(mids(5), {Colour(192, 60)}), false, 2},
        {"4 others", with(mids(4), {Colour(192, 10)}), false, 0},
        {"5 others", with(mids(5), {Colour(192, 10)}), false, 2},
        /* Mixed by dark neutral colours: 4 dark ones of 60 with more than 29 black. */
        {"dark and black", {Colour(95, 15), Colour(95, 15), Colour(95, 15), Colour(63, 30)}, false, 1},
        {"black 29", {Colour(95, 15), Colour(95, 15), Colour(95, 15), Colour(63, 29)}, false, 0},
        {"black at 64", {Colour(95, 15), Colour(95, 15), Colour(95, 15), Colour(64, 30)}, false, 0},
        {"3 dark", {Colour(95, 15), Colour(95, 15), Colour(96, 15), Colour(63, 30)}, false, 0},
        {"dark share 59", {Colour(95, 10), Colour(95, 10), Colour(95, 9), Colour(63, 30)}, false, 0},
        {"dark share 60", {Colour(95, 10), Colour(95, 10), Colour(95, 10), Colour(63, 30)}, false, 1},
        {"black ratio 89", {Colour(95, 15), Colour(95, 15), Colour(95, 15), Colour(63, 30, 89)}, false, 1},
        {"black ratio 88", {Colour(95, 15), Colour(95, 15), Colour(95, 15), Colour(63, 30, 88)}, false, 0},
        {"black ratio 111", {Colour(95, 15), Colour(95, 15), Colour(95, 15), Colour(63, 30, 111)}, false, 1},
        {"black ratio 112", {Colour(95, 15), Colour(95, 15), Colour(95, 15), Colour(63, 30, 112)}, false, 0},
        /* Mixed by much black without the dark rule. */
        {"black 60", {Colour(40, 60)}, false, 3},
        {"black 59", {Colour(40, 59)}, false, 0},
        /* Chromatic photo: small page 3 colours of 15, large page 6 of 40. */
        {"small, 3 of 15", {Colour(150, 5, 112), Colour(150, 5, 112), Colour(150, 5, 112)}, true, 2},
        {"small, 3 of 14", {Colour(150, 5, 112), Colour(150, 5, 112), Colour(150, 4, 112)}, true, 0},
        {"small, ratio 111", {Colour(150, 5, 111), Colour(150, 5, 111), Colour(150, 5, 111)}, true, 0},
        {"small, ratio 88", {Colour(150, 5, 88), Colour(150, 5, 88), Colour(150, 5, 88)}, true, 2},
        {"small, 2 of 20", {Colour(150, 10, 112), Colour(150, 10, 112), Colour(150, 10)}, true, 0},
        {"large, 6 of 40", with(L(4, Colour(150, 7, 112)), {Colour(150, 6, 112), Colour(150, 6, 112), bright}), false, 2},
        {"large, 6 of 39", with(L(5, Colour(150, 7, 112)), {Colour(150, 4, 112), bright}), false, 0},
        {"large, 5 of 40", with(L(5, Colour(150, 8, 112)), {bright}), false, 0},
        /* Mixed by chromatic and dark shares: small 2 and 25, large 4 and 60. */
        {"small, 25", {Colour(150, 10, 112), Colour(150, 4, 112), Colour(90, 11)}, true, 3},
        {"small, 24", {Colour(150, 10, 112), Colour(150, 4, 112), Colour(90, 10)}, true, 0},
        {"small, one chromatic", {Colour(150, 14, 112), Colour(90, 11)}, true, 0},
        {"large, 60", with(L(4, Colour(150, 10, 112)), {Colour(90, 20), bright}), false, 3},
        {"large, 59", with(L(4, Colour(150, 10, 112)), {Colour(90, 19), bright}), false, 0},
        {"large, 3 chromatic", {Colour(150, 14, 112), Colour(150, 13, 112), Colour(150, 13, 112), Colour(90, 20), bright},
         false, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(imva::dtClassifyColours(c.list.data(), int64_t(c.list.size()), c.small), c.code) << c.what;
}

NIDATA Record(int w, int h, const char* model) {
    NIDATA ni{};
    ni.InImage.ScanMode = 4, ni.InImage.BitsPerPixel = 24, ni.InImage.Pixel = uint32_t(w), ni.InImage.Line = uint32_t(h);
    ni.InImage.BytesPerLine = uint32_t(w * 3), ni.InImage.XRes = ni.InImage.YRes = 300;
    std::strncpy(reinterpret_cast<char*>(ni.Model), model, sizeof ni.Model - 1);
    return ni;
}

TEST(DocumentTypeExport, PhotoStatusMarginsAndThePhotoThresholdSetting) {
    const int w = 900, h = 1200;
    /* Gray paper of level 120 with a white-bordered text: the level is
     * below a threshold of 130 and above 90. */
    std::mt19937 rng(5);
    auto noisy = [&](int level) {
        std::vector<uint8_t> v(size_t(w) * h * 3);
        for (auto& b : v) b = uint8_t(level - 2 + int(rng() % 5));
        return v;
    };
    const std::vector<uint8_t> page = noisy(120);
    vexo_test::TempDir dir;
    vexo_test::WriteFile(dir.file("Imvara.ini"),
                         "[DTTEST-300]\nDTTALVIOPhotoThreshold=300\n[DTTEST-90]\nDTTALVIOPhotoThreshold=90\n"
                         "[DTTEST-130]\nDTTALVIOPhotoThreshold=130\n");
    imva::SetIniFolder(dir.path().c_str());
    const struct {
        const char* model;
        long status;
    } cases[] = {{"DTTEST-300", 0}, {"DTTEST-130", -1042}, {"DTTEST-90", 0}, {"DTTEST-130", -1042}};
    for (const auto& c : cases) {
        NIDATA ni = Record(w, h, c.model);
        long status = 5;
        EXPECT_EQ(DocumentType(page.data(), nullptr, &ni, nullptr, &status), 0) << c.model;
        EXPECT_EQ(status, c.status) << c.model;
    }
    /* 300 keeps 68: a level of 60 is a photo, 72 is not. */
    const std::vector<uint8_t> dim = noisy(60), lighter = noisy(72);
    NIDATA ni = Record(w, h, "DTTEST-300");
    long status = 0;
    EXPECT_EQ(DocumentType(dim.data(), nullptr, &ni, nullptr, &status), 0);
    EXPECT_EQ(status, -1042);
    EXPECT_EQ(DocumentType(lighter.data(), nullptr, &ni, nullptr, &status), 0);
    EXPECT_EQ(status, 0);
    /* Paper of exactly 67 or 68 (70 %) with ink of 20: 67 is a photo, 68 not,
     * with the key above 255 and with no key at all. */
    auto paper = [&](int level) {
        std::vector<uint8_t> v(size_t(w) * h * 3);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) std::memset(&v[(size_t(y) * w + x) * 3], (x + y) % 10 < 3 ? 20 : level, 3);
        return v;
    };
    for (const char* model : {"DTTEST-300", "DTTEST-none"})
        for (int level : {67, 68}) {
            NIDATA at = Record(w, h, model);
            status = 5;
            EXPECT_EQ(DocumentType(paper(level).data(), nullptr, &at, nullptr, &status), 0) << model << " " << level;
            EXPECT_EQ(status, level == 67 ? -1042 : 0) << model << " " << level;
        }
    imva::SetIniFolder("");
    /* Margins that cover the page: no test. */
    ni = Record(w, h, "DTTEST-130");
    ni.OutImage.Edge.Left = 450, ni.OutImage.Edge.Right = 450;
    status = 5;
    EXPECT_EQ(DocumentType(page.data(), nullptr, &ni, nullptr, &status), 0);
    EXPECT_EQ(status, 0);
    /* A photo inside white margins: the window starts inside the margins. */
    auto framed = PhotoPage(w, h, true, 7);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (x < 40 || y < 30 || x >= w - 40 || y >= h - 30) std::memset(&framed[(size_t(y) * w + x) * 3], 248 + int(rng() % 5), 3);
    ni = Record(w, h, "DTTEST-plain");
    EXPECT_EQ(DocumentType(framed.data(), nullptr, &ni, nullptr, &status), 0);
    EXPECT_EQ(status, 0);
    ni.OutImage.Edge.Left = ni.OutImage.Edge.Right = 40, ni.OutImage.Edge.Top = ni.OutImage.Edge.Bottom = 30;
    EXPECT_EQ(DocumentType(framed.data(), nullptr, &ni, nullptr, &status), 0);
    EXPECT_EQ(status, -1042);
    /* Refusals. */
    EXPECT_EQ(DocumentType(page.data(), nullptr, nullptr, nullptr, &status), -4003);
    EXPECT_EQ(status, -1013);
    EXPECT_EQ(DocumentType(nullptr, nullptr, &ni, nullptr, &status), -4007);
    EXPECT_EQ(status, -1018);
    ni.InImage.ScanMode = 1;
    EXPECT_EQ(DocumentType(page.data(), nullptr, &ni, nullptr, &status), -4003);
    EXPECT_EQ(status, -1006);
}

TEST(DocumentTypeExport, RefusesRowsShorterThanTheirPixels) {
    /* Each page of white paper exactly Line x BytesPerLine bytes, as its
     * caller lays it out: rows a byte short of their pixels are refused
     * rather than read past the page; 0 stands for tight rows. */
    const int w = 100, h = 100;
    const struct {
        uint8_t mode, bits;
        uint32_t bytesPerLine;
        long result, status;
    } cases[] = {{2, 8, 99, -4003, -1007}, {2, 8, 100, 0, 0},       {2, 8, 0, 0, 0},
                 {4, 24, 299, -4003, -1007}, {4, 24, 300, 0, 0}};
    for (const auto& c : cases) {
        NIDATA ni = Record(w, h, "DTTEST-rows");
        ni.InImage.ScanMode = c.mode, ni.InImage.BitsPerPixel = c.bits, ni.InImage.BytesPerLine = c.bytesPerLine;
        ni.InImage.XRes = ni.InImage.YRes = 100;
        const uint32_t rowBytes = c.bytesPerLine ? c.bytesPerLine : uint32_t(w * c.bits / 8);
        std::mt19937 rng(3);
        std::vector<uint8_t> page(size_t(rowBytes) * h);
        for (auto& b : page) b = uint8_t(248 + rng() % 5);
        long status = 5;
        EXPECT_EQ(DocumentType(page.data(), nullptr, &ni, nullptr, &status), c.result) << c.bytesPerLine;
        EXPECT_EQ(status, c.status) << c.bytesPerLine;
    }
}

TEST(DocumentTypeExport, EachMarginCutsItsOwnSide) {
    /* White paper 1500 x 500 at 300 dpi under a dark strip of 90 lines: the
     * top margin of 90 leaves only paper (not a photo). Margins of 10, 20
     * and 30 on the other sides keep a window of 1470 x 380 inside the page;
     * a window starting above line 90 would put the strip into its top band
     * (about 40 % of the band: a photo). The same on the left. */
    auto stripPage = [](int w, int h, bool left) {
        std::mt19937 rng(8);
        std::vector<uint8_t> page(size_t(w) * h * 3);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                std::memset(&page[(size_t(y) * w + x) * 3], ((left ? x : y) < 90 ? 40 : 248) + int(rng() % 5), 3);
        return page;
    };
    /* The strip down the left of a 500 x 1500 page for the left margin. */
    const auto top = stripPage(1500, 500, false), left = stripPage(500, 1500, true);
    const struct {
        const std::vector<uint8_t>* page;
        int w, h;
        uint32_t left, top, right, bottom;
        long status;
    } cases[] = {{&top, 1500, 500, 10, 90, 20, 30, 0},    {&top, 1500, 500, 10, 60, 20, 30, -1042},
                 {&top, 1500, 500, 10, 0, 20, 30, -1042}, {&top, 1500, 500, 90, 10, 90, 90, -1042},
                 {&left, 500, 1500, 90, 10, 20, 30, 0},   {&left, 500, 1500, 60, 10, 20, 30, -1042}};
    for (const auto& c : cases) {
        const int w = c.w, h = c.h;
        const auto& page = *c.page;
        NIDATA ni = Record(w, h, "DTTEST-margins");
        ni.OutImage.Edge.Left = c.left, ni.OutImage.Edge.Top = c.top;
        ni.OutImage.Edge.Right = c.right, ni.OutImage.Edge.Bottom = c.bottom;
        long status = 5;
        EXPECT_EQ(DocumentType(page.data(), nullptr, &ni, nullptr, &status), 0) << c.top;
        EXPECT_EQ(status, c.status) << c.left << " " << c.top << " " << c.right << " " << c.bottom;
    }
}

TEST(DocumentTypeTalvio, OutOfMemoryReportsAndReleases) {
    const auto page = PhotoPage(900, 1200, false, 1);
    imva::SetAllocationFailure(1);
    const Typed t = Talvio(page, 24, 1, 900, 1200, 2700, 300, 68);
    imva::SetAllocationFailure(0);
    EXPECT_EQ(t.result, -4001);
    EXPECT_EQ(t.status, -1012);
    EXPECT_EQ(t.type, 0);
}

}  // namespace
