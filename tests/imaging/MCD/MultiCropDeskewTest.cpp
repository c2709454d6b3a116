/* The engine's entry: its checks, the outputs of options 0, 1, 2, 20 and the
 * fall-back on generated flatbed pages, the whole-page results and the
 * release of everything on every allocation failure. */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <regex>
#include <string>
#include <opencv2/imgproc.hpp>
#include <vector>

#include "FlatbedPage.h"
#include "TempDir.h"
#include "core/ImvaDebug.h"
#include "core/ImvaMemory.h"
#include "MCD/MCDInternal.h"
#include "ScanGenerator.h"

namespace {

using namespace imva;

/* The engine's output parameters, as the public layer's result store holds them. */
struct Result {
    uint8_t** images = nullptr;
    unsigned long* widths = nullptr;
    unsigned long* heights = nullptr;
    float* angles = nullptr;
    long* xs = nullptr;
    long* ys = nullptr;
    int count = -1, readIndex = 0;
    long status = -1;
    ~Result() {
        MCDFreeBufferList(&images, count > 0 ? count : 0);
        MCDFreeBuffer(&widths);
        MCDFreeBuffer(&heights);
        MCDFreeBuffer3(&angles);
        MCDFreeBuffer2(&xs);
        MCDFreeBuffer2(&ys);
    }
    bool Empty() const { return !images && !widths && !heights && !angles && !xs && !ys; }
};

struct Call {
    const cv::Mat* page;
    int mode = 2;
    int scanMode = -1; /* the record's, -1: the mode */
    uint16_t dpi = 300;
    int option = 0;
    int autoCrop = 128;
    int idCard = 0; /* the IsIDCard argument */
    uint8_t backgroundIn = 0;
    double margin = 2.0;
    long bands = 0;
    const MULTIBANDIMAGE* bandList = nullptr;
    int width = 0, height = 0; /* the page size when only bands are given */
    unsigned long debugLevel = 0; /* the nDebugLevel argument */
    NIDATA ni{};
    void Run(Result& r) {
        ni.InImage.ScanMode = uint8_t(scanMode < 0 ? mode : scanMode);
        ni.InImage.XRes = ni.InImage.YRes = dpi;
        ni.OutImage.AutoCrop = uint8_t(autoCrop);
        uint8_t** mirrorImages = nullptr;
        unsigned long *mirrorW = nullptr, *mirrorH = nullptr;
        r.status = MultiCropDeskew(page ? page->cols : width, page ? page->rows : height, page ? page->data : nullptr, mode,
                                   dpi, dpi, option, 255, 0, 0, 77, &mirrorImages, &mirrorW, &mirrorH, autoCrop,
                                   backgroundIn, margin, margin, margin, margin, 12.7, debugLevel, &r.images, &r.widths,
                                   &r.heights, &r.count, &r.readIndex, &r.angles, 0, 0, 0, 0, &ni, &r.xs, &r.ys, idCard,
                                   bandList, bands);
        if (r.status == 0 && option != 20) {
            EXPECT_EQ(mirrorImages, r.images);
            EXPECT_EQ(mirrorW, r.widths);
        }
    }
};

const std::vector<cv::RotatedRect> kThree = {
    cv::RotatedRect(cv::Point2f(700, 600), cv::Size2f(1010, 640), 3.0f),
    cv::RotatedRect(cv::Point2f(1800, 700), cv::Size2f(700, 900), -7.0f),
    cv::RotatedRect(cv::Point2f(1100, 1650), cv::Size2f(1200, 600), 0.0f),
};

TEST(MultiCropDeskew, EntryChecksRefuseBadInput) {
    const cv::Mat page = mcdtest::FlatbedPage(600, 400, {}, 1);
    struct Case {
        const char* what;
        int mode;
        uint16_t dpi;
        uint8_t backgroundIn;
        int option;
        long bands;
        bool nullPage;
        long status;
    };
    const Case cases[] = {
        {"resolution 0", 2, 0, 0, 0, 0, false, 3},   {"31 bands", 2, 300, 0, 0, 31, false, 3},
        {"no page", 2, 300, 0, 0, 0, true, 3},       {"mode 1", 1, 300, 0, 0, 0, false, 3},
        {"mode 3", 3, 300, 0, 0, 0, false, 3},       {"lid 151", 2, 300, 151, 0, 0, false, 3},
        {"lid 151, option 20", 2, 300, 151, 20, 0, false, 0}, {"lid 150", 2, 300, 150, 0, 0, false, 0},
    };
    for (const Case& c : cases) {
        Call call{c.nullPage ? nullptr : &page};
        call.mode = c.mode, call.dpi = c.dpi, call.backgroundIn = c.backgroundIn, call.option = c.option,
        call.bands = c.bands;
        Result r;
        call.Run(r);
        EXPECT_EQ(r.status, c.status) << c.what;
        if (c.status == 3) {
            EXPECT_TRUE(r.Empty()) << c.what;
        }
    }
    /* OutMode 0 takes the scan mode; a different one is refused. */
    Call call{&page};
    Result r;
    call.Run(r);
    EXPECT_EQ(call.ni.OutImage.OutMode, 2);
    Call other{&page};
    other.ni.OutImage.OutMode = 4;
    Result r2;
    other.Run(r2);
    EXPECT_EQ(r2.status, 3);
    /* The mode reads the page and the record's output mode sizes the copies:
     * a mode other than the record's is refused before anything is read,
     * with the count cleared. */
    cv::Mat quad(400, 600, CV_8UC4, cv::Scalar(9, 9, 9, 0));
    const struct {
        const cv::Mat* page;
        int mode, scanMode;
    } disagree[] = {{&page, 8, 2}, {&page, 4, 2}, {&quad, 4, 8}, {&quad, 16, 8}};
    for (const auto& d : disagree) {
        Call call{d.page};
        call.mode = d.mode, call.scanMode = d.scanMode;
        Result r;
        r.count = 5;
        call.Run(r);
        EXPECT_EQ(r.status, 3) << d.mode << " on " << d.scanMode;
        EXPECT_EQ(r.count, 0) << d.mode << " on " << d.scanMode;
        EXPECT_TRUE(r.Empty()) << d.mode << " on " << d.scanMode;
    }
}

TEST(MultiCropDeskew, Option0CutsAndDeskewsEveryDocument) {
    const cv::Mat page = mcdtest::FlatbedPage(2550, 2100, kThree, 3);
    Call call{&page};
    Result r;
    call.Run(r);
    ASSERT_EQ(r.status, 0);
    ASSERT_EQ(r.count, 3);
    for (int k = 0; k < 3; ++k) {
        ASSERT_NE(r.images[k], nullptr);
        const cv::Mat doc(int(r.heights[k]), int(r.widths[k]), CV_8U, r.images[k]);
        /* A deskewed, cropped document is paper nearly to its edges. */
        EXPECT_GT(cv::countNonZero(doc > 150), int(doc.total() * 0.97)) << k;
        /* Its angle in degrees against one of the truths. */
        bool matched = false;
        for (const auto& t : kThree)
            matched = matched || (std::fabs(r.angles[k] - t.angle) < 0.3 &&
                                  std::fabs(double(r.widths[k]) - t.size.width) < 40);
        EXPECT_TRUE(matched) << k << " angle " << r.angles[k] << " width " << r.widths[k];
    }
    EXPECT_EQ(r.xs, nullptr);
}

TEST(MultiCropDeskew, Options1And2And20) {
    const cv::Mat page = mcdtest::FlatbedPage(2550, 2100, kThree, 4);
    {
        Call call{&page};
        call.option = 2;
        Result r;
        call.Run(r);
        ASSERT_EQ(r.status, 0);
        ASSERT_EQ(r.count, 3);
        for (int k = 0; k < 3; ++k) {
            /* The crop holds the whole document and some lid at its corners. */
            const cv::Mat doc(int(r.heights[k]), int(r.widths[k]), CV_8U, r.images[k]);
            EXPECT_GT(cv::countNonZero(doc > 150), int(doc.total() * 0.8)) << k;
            EXPECT_LT(doc.at<uint8_t>(0, 0) + doc.at<uint8_t>(doc.rows - 1, doc.cols - 1), 400) << k;
        }
    }
    {
        Call call{&page};
        call.option = 1;
        Result r;
        call.Run(r);
        ASSERT_EQ(r.status, 0);
        ASSERT_EQ(r.count, 1);
        ASSERT_EQ(r.widths[0], 2550u);
        const cv::Mat out(2100, 2550, CV_8U, r.images[0]);
        EXPECT_EQ(out.at<uint8_t>(5, 5), 77);                  // the lid takes the gray fill
        EXPECT_EQ(out.at<uint8_t>(600, 700), page.at<uint8_t>(600, 700));  // the documents stay
    }
    {
        Call call{&page};
        call.option = 20;
        Result r;
        call.Run(r);
        ASSERT_EQ(r.status, 0);
        ASSERT_EQ(r.count, 3);
        EXPECT_EQ(r.images, nullptr);
        ASSERT_NE(r.xs, nullptr);
        for (int k = 0; k < 3; ++k) EXPECT_GT(r.widths[k], 600u);
    }
}

TEST(MultiCropDeskew, Option3WithSeveralDocumentsIsOption0) {
    const cv::Mat page = mcdtest::FlatbedPage(2550, 2100, kThree, 9);
    Call zero{&page}, three{&page};
    three.option = 3;
    Result a, b;
    zero.Run(a);
    three.Run(b);
    ASSERT_EQ(b.status, 0);
    ASSERT_EQ(b.count, a.count);
    for (int k = 0; k < a.count; ++k) {
        ASSERT_EQ(b.widths[k], a.widths[k]);
        ASSERT_EQ(b.heights[k], a.heights[k]);
        EXPECT_EQ(0, std::memcmp(a.images[k], b.images[k], a.widths[k] * a.heights[k])) << k;
    }
}

TEST(MultiCropDeskew, TurnedOptionsEqualOpenCvRotateOfOptions0And2) {
    const cv::Mat page = mcdtest::FlatbedPage(2550, 2100, kThree, 12);
    Call crop{&page}, deskew{&page};
    crop.option = 2;
    Result c, d;
    crop.Run(c);
    deskew.Run(d);
    ASSERT_EQ(c.status, 0);
    ASSERT_EQ(d.status, 0);
    struct Case {
        int option;
        int code;
        bool deskewed;
    };
    const Case cases[] = {{8, cv::ROTATE_90_COUNTERCLOCKWISE, true}, {9, cv::ROTATE_90_COUNTERCLOCKWISE, false},
                          {12, cv::ROTATE_90_CLOCKWISE, true},       {13, cv::ROTATE_90_CLOCKWISE, false},
                          {16, cv::ROTATE_180, true},                {17, cv::ROTATE_180, false},
                          {10, cv::ROTATE_90_COUNTERCLOCKWISE, true}, {19, cv::ROTATE_180, false}};
    for (const Case& k : cases) {
        Call call{&page};
        call.option = k.option;
        Result r;
        call.Run(r);
        ASSERT_EQ(r.status, 0) << k.option;
        const Result& base = k.deskewed ? d : c;
        ASSERT_EQ(r.count, base.count) << k.option;
        for (int i = 0; i < r.count; ++i) {
            const cv::Mat src(int(base.heights[i]), int(base.widths[i]), CV_8U, base.images[i]);
            cv::Mat expect;
            cv::rotate(src, expect, k.code);
            ASSERT_EQ(int(r.widths[i]), expect.cols) << k.option;
            ASSERT_EQ(int(r.heights[i]), expect.rows) << k.option;
            EXPECT_EQ(0, std::memcmp(r.images[i], expect.data, expect.total())) << k.option << " doc " << i;
        }
    }
}

TEST(MultiCropDeskew, Option3WithOneDocumentDeskewsTheWholePage) {
    for (float degrees : {0.0f, 4.0f}) {
        const cv::Mat page =
            mcdtest::FlatbedPage(1500, 1200, {cv::RotatedRect(cv::Point2f(750, 600), cv::Size2f(1010, 640), degrees)}, 13);
        Call call{&page};
        call.option = 3;
        Result r;
        call.Run(r);
        ASSERT_EQ(r.status, 0);
        ASSERT_EQ(r.count, 1);
        if (degrees == 0) {
            ASSERT_EQ(r.widths[0], 1500u);
            ASSERT_EQ(r.heights[0], 1200u);
            EXPECT_EQ(0, std::memcmp(r.images[0], page.data, page.total()));
            continue;
        }
        /* The frame holds the page turned by the document's angle. */
        const double t = r.angles[0] * M_PI / 180, sn = std::sin(t), cs = std::cos(t);
        EXPECT_NEAR(double(r.widths[0]), cs * 1499 + std::fabs(sn) * 1199, 1.5);
        EXPECT_NEAR(double(r.heights[0]), cs * 1199 + std::fabs(sn) * 1499, 1.5);
        /* The corners take the gray fill (the colour fill 255, 0, 0 is not
         * one level), the page's middle is paper. */
        const cv::Mat out(int(r.heights[0]), int(r.widths[0]), CV_8U, r.images[0]);
        EXPECT_EQ(out.at<uint8_t>(0, 0), 77);
        EXPECT_GT(out.at<uint8_t>(out.rows / 2, out.cols / 2), 150);
    }
}

TEST(MultiCropDeskew, WholePageResultsAndTheFallBack) {
    struct Case {
        const char* what;
        cv::Mat page;
        int option;
        long status;
        bool angles;  // the fall-back keeps the angles of the documents found
    };
    const cv::Mat blank = mcdtest::FlatbedPage(900, 700, {}, 5);
    const cv::Mat white(700, 900, CV_8U, cv::Scalar(230));
    const cv::Mat docs = mcdtest::FlatbedPage(900, 700, {cv::RotatedRect(cv::Point2f(450, 350), cv::Size2f(500, 400), 2)}, 6);
    const Case cases[] = {
        {"blank glass", blank, 0, 0, false},
        {"no dark lid", white, 0, 0, false},
        {"option 21", docs, 21, 0, true},
        {"option -1", docs, -1, 0, true},
    };
    for (const Case& c : cases) {
        Call call{&c.page};
        call.option = c.option;
        Result r;
        call.Run(r);
        ASSERT_EQ(r.status, c.status) << c.what;
        ASSERT_EQ(r.count, 1) << c.what;
        ASSERT_EQ(r.widths[0], 900u) << c.what;
        ASSERT_EQ(r.heights[0], 700u) << c.what;
        EXPECT_EQ(0, std::memcmp(r.images[0], c.page.data, c.page.total())) << c.what;
        EXPECT_EQ(r.xs, nullptr) << c.what;
        EXPECT_EQ(r.angles != nullptr, c.angles) << c.what;
    }
}

/* A small colour page at 601 dpi with 1 mm margins, detected on a light lid:
 * scaled to the working size, the margins pass the fit check on their
 * truncated lengths but round to more than the page is high, so the test
 * area is empty and the page comes back whole (the border test once read
 * past the mark buffer here). */
TEST(MultiCropDeskew, MarginsRoundingToAnEmptyTestAreaGiveTheWholePage) {
    cv::Mat page(37, 121, CV_8UC3);
    cv::randu(page, 0, 256);
    Call call{&page};
    call.mode = 4, call.dpi = 601, call.margin = 1.0, call.option = 20;
    call.ni.InImage.BackgroundColor = 230;
    Result r;
    call.Run(r);
    ASSERT_EQ(r.status, 0);
    ASSERT_EQ(r.count, 1);
    EXPECT_EQ(r.widths[0], 121u);
    EXPECT_EQ(r.heights[0], 37u);
    EXPECT_EQ(r.xs[0], 0);
    EXPECT_EQ(r.ys[0], 0);
}

TEST(MultiCropDeskew, ColourPagesGiveColourDocuments) {
    const cv::Mat gray = mcdtest::FlatbedPage(1500, 1200, {cv::RotatedRect(cv::Point2f(750, 600), cv::Size2f(1010, 640), 4)}, 7);
    cv::Mat colour;
    cv::cvtColor(gray, colour, cv::COLOR_GRAY2RGB);
    Call call{&colour};
    call.mode = 4;
    Result r;
    call.Run(r);
    ASSERT_EQ(r.status, 0);
    ASSERT_EQ(r.count, 1);
    EXPECT_NEAR(r.angles[0], 4.0, 0.3);
    const cv::Mat doc(int(r.heights[0]), int(r.widths[0]), CV_8UC3, r.images[0]);
    cv::Mat g;
    cv::cvtColor(doc, g, cv::COLOR_RGB2GRAY);
    EXPECT_GT(cv::countNonZero(g > 150), int(g.total() * 0.97));
}

TEST(MultiCropDeskew, EveryAllocationFailureReleasesEverything) {
    /* One small document on a small page, the single-document way, keeps the sweep short. */
    const cv::Mat page = mcdtest::FlatbedPage(600, 500, {cv::RotatedRect(cv::Point2f(300, 250), cv::Size2f(400, 300), 3)}, 8);
    for (int option : {0, 1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 16, 20, 21}) {
        int failures = 0;
        for (uint64_t nth = 1; nth < 400; ++nth) {
            Call call{&page};
            call.option = option;
            call.autoCrop = 0;
            Result r;
            SetAllocationFailure(nth);
            call.Run(r);
            const uint64_t counted = AllocationsCounted();
            SetAllocationFailure(0);
            if (r.status == 0 && counted < nth) break;  // every allocation of the call has been failed once
            if (r.status == 0) continue;
            ++failures;
            EXPECT_EQ(r.status, 2) << option << " at " << nth;
            EXPECT_TRUE(r.Empty()) << option << " at " << nth;
        }
        EXPECT_GT(failures, 5) << option;
    }
    /* A page of four-byte pixels, taken in three bytes first. */
    cv::Mat quad;
    cv::cvtColor(page, quad, cv::COLOR_GRAY2RGBA);
    int failures = 0;
    for (uint64_t nth = 1; nth < 400; ++nth) {
        Call call{&quad};
        call.mode = 8, call.autoCrop = 0;
        Result r;
        SetAllocationFailure(nth);
        call.Run(r);
        const uint64_t counted = AllocationsCounted();
        SetAllocationFailure(0);
        if (r.status == 0 && counted < nth) break;
        if (r.status == 0) continue;
        ++failures;
        EXPECT_EQ(r.status, 2) << "four-byte page at " << nth;
        EXPECT_TRUE(r.Empty()) << "four-byte page at " << nth;
    }
    EXPECT_GT(failures, 5);
}

TEST(MultiCropDeskew, TurnedWholePagesForOneDocument) {
    const cv::Mat skewed =
        mcdtest::FlatbedPage(1500, 1200, {cv::RotatedRect(cv::Point2f(750, 600), cv::Size2f(1010, 640), 4.0f)}, 14);
    const cv::Mat straight =
        mcdtest::FlatbedPage(1500, 1200, {cv::RotatedRect(cv::Point2f(750, 600), cv::Size2f(1010, 640), 0.0f)}, 15);
    Call frameCall{&skewed};
    frameCall.option = 3;
    Result frame;
    frameCall.Run(frame);
    ASSERT_EQ(frame.status, 0);
    const cv::Mat frameImage(int(frame.heights[0]), int(frame.widths[0]), CV_8U, frame.images[0]);
    struct Case {
        const cv::Mat* page;
        int option;
        const cv::Mat* base;  // what is turned
        int code;             // -1: no turn
    };
    const Case cases[] = {
        {&skewed, 10, &frameImage, cv::ROTATE_90_COUNTERCLOCKWISE},
        {&skewed, 18, &frameImage, cv::ROTATE_180},
        {&straight, 14, &straight, -1},  // angle 0: the page as it came, not turned
        {&skewed, 11, &skewed, cv::ROTATE_90_COUNTERCLOCKWISE},
        {&skewed, 15, &skewed, cv::ROTATE_90_CLOCKWISE},
        {&skewed, 19, &skewed, cv::ROTATE_180},
    };
    for (const Case& k : cases) {
        Call call{k.page};
        call.option = k.option;
        Result r;
        call.Run(r);
        ASSERT_EQ(r.status, 0) << k.option;
        ASSERT_EQ(r.count, 1) << k.option;
        cv::Mat expect = k.base->clone();
        if (k.code >= 0) cv::rotate(*k.base, expect, k.code);
        ASSERT_EQ(int(r.widths[0]), expect.cols) << k.option;
        ASSERT_EQ(int(r.heights[0]), expect.rows) << k.option;
        EXPECT_EQ(0, std::memcmp(r.images[0], expect.data, expect.total())) << k.option;
    }
}

long g_answer = 0;
int g_calls = 0;
int64_t StubDetector(const uint8_t*, int64_t* angle, uint8_t, int64_t, int64_t, int64_t, int64_t, int64_t*, int64_t*,
                     int, int, int, int, int, int) {
    ++g_calls;
    *angle = g_answer;
    return 0;
}

TEST(MultiCropDeskew, UprightOptionsTurnByTheDetectorsAnswer) {
    const cv::Mat page = mcdtest::FlatbedPage(2550, 2100, kThree, 16);
    Call crop{&page}, deskew{&page};
    crop.option = 2;
    Result c, d;
    crop.Run(c);
    deskew.Run(d);
    ASSERT_EQ(c.status, 0);
    struct Case {
        int option;
        long answer;
        bool detector;
        int code;  // -1: no turn
    };
    const Case cases[] = {
        {5, 11600, true, cv::ROTATE_90_COUNTERCLOCKWISE}, {5, 11648, true, -1}, {5, -1, true, -1},
        {5, 23040, true, cv::ROTATE_180},                 {5, 34600, true, cv::ROTATE_90_CLOCKWISE},
        {5, 11600, false, -1},                            {7, 11600, true, cv::ROTATE_90_COUNTERCLOCKWISE},
        {4, 11520, true, cv::ROTATE_90_COUNTERCLOCKWISE},  // 90 less a skew of a few degrees
        {4, 0, true, -1},                                 {6, 23040, true, cv::ROTATE_180},
    };
    for (const Case& k : cases) {
        MCDSetDetectAngle(k.detector ? StubDetector : nullptr);
        g_answer = k.answer, g_calls = 0;
        Call call{&page};
        call.option = k.option;
        Result r;
        call.Run(r);
        MCDSetDetectAngle(nullptr);
        ASSERT_EQ(r.status, 0) << k.option;
        ASSERT_EQ(r.count, 3) << k.option;
        EXPECT_EQ(g_calls, k.detector ? 3 : 0) << k.option;
        const Result& base = k.option % 2 == 0 ? d : c;
        for (int i = 0; i < 3; ++i) {
            const cv::Mat src(int(base.heights[i]), int(base.widths[i]), CV_8U, base.images[i]);
            cv::Mat expect = src.clone();
            if (k.code >= 0) cv::rotate(src, expect, k.code);
            ASSERT_EQ(int(r.widths[i]), expect.cols) << k.option << " " << k.answer;
            ASSERT_EQ(int(r.heights[i]), expect.rows) << k.option << " " << k.answer;
            EXPECT_EQ(0, std::memcmp(r.images[i], expect.data, expect.total())) << k.option << " " << k.answer;
        }
    }
}

TEST(MultiCropDeskew, UprightOptionsForOneDocument) {
    const cv::Mat straight =
        mcdtest::FlatbedPage(1500, 1200, {cv::RotatedRect(cv::Point2f(750, 600), cv::Size2f(1010, 640), 0.0f)}, 17);
    MCDSetDetectAngle(StubDetector);
    g_answer = 11520, g_calls = 0;
    /* Option 6 at angle 0: the page as it came, no detection. */
    Call six{&straight};
    six.option = 6;
    Result r6;
    six.Run(r6);
    EXPECT_EQ(g_calls, 0);
    ASSERT_EQ(r6.status, 0);
    EXPECT_EQ(0, std::memcmp(r6.images[0], straight.data, straight.total()));
    /* Option 7: the whole page turned by the class. */
    Call seven{&straight};
    seven.option = 7;
    Result r7;
    seven.Run(r7);
    MCDSetDetectAngle(nullptr);
    EXPECT_EQ(g_calls, 1);
    ASSERT_EQ(r7.status, 0);
    cv::Mat expect;
    cv::rotate(straight, expect, cv::ROTATE_90_COUNTERCLOCKWISE);
    ASSERT_EQ(int(r7.widths[0]), expect.cols);
    EXPECT_EQ(0, std::memcmp(r7.images[0], expect.data, expect.total()));
}

TEST(MultiCropDeskew, FixedSizeCanvasCentresAcrossAndAlignsToTheTop) {
    struct Case {
        int w, h, mode;
        int dstX, srcX, rows, run;  // canvas column and page column of the copy, rows and pixels copied
    };
    const Case cases[] = {
        {100, 50, 2, 10, 0, 40, 100},  // narrower, taller: cut at the bottom
        {130, 20, 2, 0, 5, 20, 120},   // wider: the middle 120 columns
        {101, 30, 2, 9, 0, 30, 101},   // an odd difference rounds the margin down
        {100, 50, 4, 10, 0, 40, 100},  // colour with a background of three values
        {130, 20, 16, 0, 5, 20, 120},  // four-byte pixels: their colour bytes after the leading one
    };
    for (const Case& c : cases) {
        cv::Mat page(c.h, c.w, c.mode == 2 ? CV_8U : c.mode == 4 ? CV_8UC3 : CV_8UC4);
        cv::randu(page, 0, 256);
        Call call{&page};
        call.mode = c.mode;
        call.option = 21;
        call.autoCrop = 4;
        call.ni.OutImage.ImageWidth = 120, call.ni.OutImage.ImageHeight = 40;
        call.ni.OutImage.Gray.BackgroundColor = 9;
        call.ni.OutImage.Color.BackgroundColorR = 255, call.ni.OutImage.Color.BackgroundColorG = 1;
        call.ni.OutImage.Color.BackgroundColorB = 2;
        Result r;
        call.Run(r);
        ASSERT_EQ(r.status, 0);
        ASSERT_EQ(r.count, 1);
        ASSERT_EQ(r.widths[0], 120u);
        ASSERT_EQ(r.heights[0], 40u);
        /* the page's pixel size, the output's and the first colour byte */
        const int p = int(page.elemSize()), q = p == 1 ? 1 : 3, at = c.mode == 16 ? 1 : 0;
        const uint8_t gray[1] = {9}, rgb[3] = {255, 1, 2};
        const uint8_t* bg = p == 1 ? gray : rgb;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 120; ++x)
                for (int k = 0; k < q; ++k) {
                    const bool copied = y < c.rows && x >= c.dstX && x < c.dstX + c.run;
                    const size_t from = (size_t(y) * c.w + size_t(x - c.dstX + c.srcX)) * p + at + k;
                    const uint8_t want = copied ? page.data[from] : bg[k];
                    ASSERT_EQ(r.images[0][(size_t(y) * 120 + x) * q + k], want) << c.w << "x" << c.h << " at " << x << "," << y;
                }
    }
}

/* A call's log and dumps with the debug word on: the marking's answer and
 * the mark image's size, every document's detection values, the label image,
 * and the fixed size's canvas lines and dumps, whose canvas is dumped only
 * in the common end (not on the whole-page paths that return before it). */
TEST(MultiCropDeskew, DetectionAndFixedSizeLogTheirValuesAndDumpTheirImages) {
    const cv::Mat page = mcdtest::FlatbedPage(2550, 2100, kThree, 3);
    const cv::Mat white(700, 900, CV_8U, cv::Scalar(230));
    struct Case {
        const char* what;
        const cv::Mat* page;
        int option;
        bool detected;
    };
    for (const Case& c : {Case{"three documents", &page, 0, true}, Case{"fall-back", &page, 21, true},
                          Case{"no dark lid", &white, 0, false}}) {
        vexo_test::TempDir dir;
        DebugVarInitilize(kDebugImages | 2u, dir.path().c_str());
        Call call{c.page};
        call.option = c.option;
        call.autoCrop = 128 | 4;
        call.debugLevel = 2;
        call.ni.OutImage.ImageWidth = 1200, call.ni.OutImage.ImageHeight = 800;
        Result r;
        call.Run(r);
        DebugVarInitilize(0, "");
        ASSERT_EQ(r.status, 0) << c.what;
        const std::string log = vexo_test::ReadFile(dir.file("DebugLog.Log"));
        std::smatch m;
        ASSERT_TRUE(std::regex_search(log, m, std::regex("\nReduce_width: (\\d+)\nReduce_height: (\\d+)\n")))
            << c.what;
        const int W = std::stoi(m[1]) + 2, H = std::stoi(m[2]) + 2;
        const std::string marked = "\nMarkBackReturn_value: " + std::string(c.detected ? "0" : "1") + "\n";
        const std::string size = "\nMarkBack_W: " + std::to_string(W) + "\nMarkBack_H: " + std::to_string(H) + "\n";
        EXPECT_NE(log.find(marked), std::string::npos) << c.what;
        EXPECT_EQ(log.find(size) != std::string::npos, c.detected) << c.what;
        EXPECT_EQ(vexo_test::FileExists(dir.file("MCD_label_image.tif")), c.detected) << c.what;
        for (int k = 0; k < 3; ++k)
            for (const char* name : {"min_x", "point_y", "end_y", "intercept"}) {
                const std::string line = "Boundary_parameter: " + std::string(name) + "[" + std::to_string(k) + "] =  ";
                EXPECT_EQ(log.find(line) != std::string::npos, c.detected) << c.what << " " << line;
            }
        for (int k = 0; k < r.count; ++k) {
            const std::string label = "out" + std::to_string(k + 1) + ".raw";
            EXPECT_NE(log.find(label + " width_FixSize: 1200 \n" + label + " height_FixSize: 800 \n"),
                      std::string::npos)
                << c.what << " " << k;
        }
        EXPECT_EQ(log.find(" width: 1200 \n"), std::string::npos) << c.what;
        EXPECT_EQ(vexo_test::FileExists(dir.file("MCD_out_t2.tiff")), c.detected && c.option == 0) << c.what;
        if (c.detected && c.option == 0) {
            NIDATA ni{};
            uint8_t* label = nullptr;
            ASSERT_EQ(LoadTiffFile(dir.file("MCD_label_image.tif").c_str(), &ni, &label), 0);
            EXPECT_EQ(int(ni.InImage.Pixel), W);
            EXPECT_EQ(int(ni.InImage.Line), H);
            EXPECT_EQ(ni.InImage.XRes, 100);
            FreeMemoryBlock(label);
        }
    }
}

/* The border test reads the mark buffer from its first byte as rows of W
 * bytes: its first and last "column" and "row" in that reading, means above
 * 250 on all four. */
TEST(MultiCropDeskew, BorderTestReadsTheMarkBufferAsRowsOfTheTestAreasWidth) {
    constexpr long W = 6, H = 4;
    struct Case {
        const char* what;
        uint8_t left, right, top, bottom;  // the values along the four lines
        bool fills;
    };
    const Case cases[] = {
        {"all 251", 251, 251, 251, 251, true},     {"left 250", 250, 251, 251, 251, false},
        {"right 250", 251, 250, 251, 251, false},  {"top 250", 251, 251, 250, 251, false},
        {"bottom 250", 251, 251, 251, 250, false}, {"all 255", 255, 255, 255, 255, true},
    };
    for (const Case& c : cases) {
        /* The framed buffer's size; in the framed layout these bytes are the
         * one-pixel frame and the ring inside it, which stay 0. */
        std::vector<uint8_t> mark(size_t(W + 2) * (H + 2), 0);
        for (long x = 0; x < W; ++x) mark[size_t(x)] = c.top, mark[size_t((H - 1) * W + x)] = c.bottom;
        for (long r = 1; r < H - 1; ++r) mark[size_t(r * W)] = c.left, mark[size_t(r * W + W - 1)] = c.right;
        /* The corners lie on two lines each: they take the lower value. */
        mark[0] = std::min(c.top, c.left), mark[size_t(W - 1)] = std::min(c.top, c.right);
        mark[size_t((H - 1) * W)] = std::min(c.bottom, c.left), mark[size_t(H * W - 1)] = std::min(c.bottom, c.right);
        EXPECT_EQ(MCDDocumentsFillTestArea(mark.data(), W, H), c.fills) << c.what;
    }
    /* A framed ring of documents, as the marking writes it, is not read as
     * the border. */
    std::vector<uint8_t> framed(size_t(W + 2) * (H + 2), 0);
    for (long r = 1; r <= H; ++r)
        for (long x = 1; x <= W; ++x) framed[size_t(r * (W + 2) + x)] = 255;
    EXPECT_FALSE(MCDDocumentsFillTestArea(framed.data(), W, H));
}

/* A caller's own angle list keeps what it held; a null list is made. */
TEST(MultiCropDeskew, ACallersAngleListIsLeftAsItIs) {
    const cv::Mat page = mcdtest::FlatbedPage(2550, 2100, kThree, 3);
    Call call{&page};
    call.option = 2;
    Result r;
    r.angles = static_cast<float*>(AllocateMemory(nullptr, 3 * sizeof(float), kAllocZero));
    ASSERT_NE(r.angles, nullptr);
    for (int k = 0; k < 3; ++k) r.angles[k] = -100.0f - float(k);
    call.Run(r);
    ASSERT_EQ(r.status, 0);
    ASSERT_EQ(r.count, 3);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(r.angles[k], -100.0f - float(k)) << k;
}

/* The background change on a fixed-size canvas: the first document's box
 * is copied from the row above it, its width and height less one. */
TEST(MultiCropDeskew, FixedSizeBackgroundChangeCopiesTheBoxFromTheRowAboveIt) {
    const cv::Mat page =
        mcdtest::FlatbedPage(600, 500, {cv::RotatedRect(cv::Point2f(300, 250), cv::Size2f(300, 200), 3)}, 8);
    /* The box of the document: option 2 crops it, and the crop is found on the page. */
    Call crop{&page};
    crop.option = 2, crop.autoCrop = 0;
    Result box;
    crop.Run(box);
    ASSERT_EQ(box.status, 0);
    ASSERT_EQ(box.count, 1);
    const cv::Mat cut(int(box.heights[0]), int(box.widths[0]), CV_8U, box.images[0]);
    cv::Mat score;
    cv::matchTemplate(page, cut, score, cv::TM_SQDIFF);
    double best;
    cv::Point at;
    cv::minMaxLoc(score, &best, nullptr, &at);
    ASSERT_EQ(best, 0);
    ASSERT_GE(at.y, 1);
    /* The page with its new background, without and with the canvas. */
    Call plain{&page};
    plain.option = 1, plain.autoCrop = 0;
    Result changed;
    plain.Run(changed);
    ASSERT_EQ(changed.status, 0);
    constexpr unsigned kW = 400, kH = 300;
    Call fixed{&page};
    fixed.option = 1, fixed.autoCrop = 4;
    fixed.ni.OutImage.ImageWidth = kW, fixed.ni.OutImage.ImageHeight = kH;
    fixed.ni.OutImage.Gray.BackgroundColor = 9;
    Result r;
    fixed.Run(r);
    ASSERT_EQ(r.status, 0);
    ASSERT_EQ(r.count, 1);
    ASSERT_EQ(r.widths[0], kW);
    ASSERT_EQ(r.heights[0], kH);
    const int Au = cut.cols - 1, At = cut.rows - 1, d = (int(kW) - Au) / 2;
    ASSERT_GT(d, 0);
    ASSERT_LT(At, int(kH));
    for (int y = 0; y < int(kH); ++y)
        for (int x = 0; x < int(kW); ++x) {
            const bool copied = y < At && x >= d && x < d + Au;
            const uint8_t want = copied ? changed.images[0][size_t(at.y - 1 + y) * 600 + size_t(at.x + x - d)] : 9;
            ASSERT_EQ(r.images[0][size_t(y) * kW + x], want) << x << "," << y;
        }
}

/* Pages of four-byte pixels (mode 8: R, G, B and a fourth byte; mode 16: a
 * leading byte and R, G, B) give the documents of the same page in
 * three-byte colour: the engine's three channels, byte for byte. */
TEST(MultiCropDeskew, FourBytePagesGiveThreeByteDocuments) {
    const std::vector<cv::RotatedRect> two = {cv::RotatedRect(cv::Point2f(330, 300), cv::Size2f(420, 300), 4.0f),
                                              cv::RotatedRect(cv::Point2f(880, 520), cv::Size2f(300, 420), -6.0f)};
    const cv::Mat gray = mcdtest::FlatbedPage(1200, 900, two, 11);
    /* Three distinct channels, the brightest the gray page. */
    std::vector<cv::Mat> planes = {gray, gray * 0.8, gray * 0.6};
    cv::Mat rgb;
    cv::merge(planes, rgb);
    for (int mode : {8, 16}) {
        const int zero = mode == 8 ? 3 : 0;
        cv::Mat quad(rgb.rows, rgb.cols, CV_8UC4);
        for (size_t i = 0; i < rgb.total(); ++i)
            for (int k = 0, j = 0; k < 4; ++k) quad.data[4 * i + k] = k == zero ? 0xA5 : rgb.data[3 * i + j++];
        /* Above 600 dpi the page is first reduced to 300 dpi. */
        for (int option : {0, 1, 2, 9, 21, -2}) {
            Call three{&rgb}, four{&quad};
            three.mode = 4, four.mode = mode;
            three.option = four.option = option < -1 ? 2 : option;
            if (option < -1) three.dpi = four.dpi = 601;
            Result a, b;
            three.Run(a);
            four.Run(b);
            ASSERT_EQ(a.status, 0) << option;
            ASSERT_EQ(b.status, 0) << mode << " " << option;
            ASSERT_EQ(b.count, a.count) << mode << " " << option;
            for (int k = 0; k < a.count; ++k) {
                ASSERT_EQ(b.widths[k], a.widths[k]) << mode << " " << option;
                ASSERT_EQ(b.heights[k], a.heights[k]) << mode << " " << option;
                const size_t n = size_t(a.widths[k]) * a.heights[k] * 3;
                EXPECT_TRUE(std::equal(b.images[k], b.images[k] + n, a.images[k])) << mode << " " << option << " " << k;
            }
            EXPECT_EQ(four.ni.OutImage.OutMode, mode);
        }
    }
}

}  // namespace

namespace {

/* A page cut into bands of the given line counts. */
std::vector<MULTIBANDIMAGE> Bands(const cv::Mat& page, const std::vector<int>& lines) {
    std::vector<MULTIBANDIMAGE> bands;
    int row = 0;
    for (int n : lines) {
        MULTIBANDIMAGE b{};
        b.pBand = const_cast<uint8_t*>(page.ptr(std::min(row, page.rows - 1)));
        b.dwLines = uint32_t(n);
        bands.push_back(b);
        row += n;
    }
    return bands;
}

/* The detect-only option on a band list finds what it finds on the page:
 * the same records at 300 dpi, where both work at the scan's resolution,
 * and the same documents above 600 dpi, where both are reduced to 300 dpi. */
TEST(MultiCropDeskew, BandListsServeTheDetectOnlyOption) {
    const cv::Mat gray = mcdtest::FlatbedPage(2550, 2100, kThree, 4);
    cv::Mat colour;
    cv::cvtColor(gray, colour, cv::COLOR_GRAY2RGB);
    for (int mode : {2, 4})
        for (uint16_t dpi : {uint16_t(300), uint16_t(601)}) {
            const cv::Mat& page = mode == 2 ? gray : colour;
            const std::vector<MULTIBANDIMAGE> bands = Bands(page, {700, 650, 750});
            Call whole{&page};
            whole.mode = mode, whole.dpi = dpi, whole.option = 20;
            Call banded{nullptr};
            banded.width = page.cols, banded.height = page.rows;
            banded.mode = mode, banded.dpi = dpi, banded.option = 20;
            banded.bandList = bands.data(), banded.bands = long(bands.size());
            Result a, b;
            whole.Run(a);
            banded.Run(b);
            ASSERT_EQ(a.status, 0);
            ASSERT_EQ(b.status, 0) << mode << " " << dpi;
            ASSERT_EQ(b.count, 3) << mode << " " << dpi;
            EXPECT_EQ(b.images, nullptr);
            /* Above 600 dpi the page and the bands are reduced by different
             * resamplers: a third of a millimetre apart at most. */
            const double tol = dpi == 300 ? 0 : 8;
            for (int k = 0; k < 3; ++k) {
                EXPECT_NEAR(double(b.xs[k]), double(a.xs[k]), tol) << mode << " " << dpi << " " << k;
                EXPECT_NEAR(double(b.ys[k]), double(a.ys[k]), tol) << mode << " " << dpi << " " << k;
                EXPECT_NEAR(double(b.widths[k]), double(a.widths[k]), tol) << mode << " " << dpi << " " << k;
                EXPECT_NEAR(double(b.heights[k]), double(a.heights[k]), tol) << mode << " " << dpi << " " << k;
                EXPECT_NEAR(b.angles[k], a.angles[k], dpi == 300 ? 0 : 0.1) << mode << " " << dpi << " " << k;
            }
        }
}

/* The gray page of a band list is dumped under the name of how it was made
 * and under the name of its resolution, as every gray page is. */
TEST(MultiCropDeskew, BandListGrayPagesAreDumpedUnderBothNames) {
    const cv::Mat gray = mcdtest::FlatbedPage(1200, 900, {cv::RotatedRect(cv::Point2f(600, 450), cv::Size2f(500, 400), 2)}, 4);
    cv::Mat colour;
    cv::cvtColor(gray, colour, cv::COLOR_GRAY2RGB);
    struct Case {
        int mode;
        uint16_t dpi;
        const char* banded;  // nullptr: none
        const char* resolution;
    } cases[] = {
        {2, 300, "MCD_gray_image_MB.tif", "MCD_gray_image.tif"},
        {4, 300, nullptr, "MCD_gray_image.tif"},
        {2, 301, "MCD_gray_image_300dpi_Scale.tif", "MCD_gray_image_300dpi.tif"},
        {4, 301, "MCD_color_image_300dpi_Scale.tif", "MCD_gray_image_300dpi.tif"},
    };
    for (const Case& c : cases) {
        const cv::Mat& page = c.mode == 2 ? gray : colour;
        const std::vector<MULTIBANDIMAGE> bands = Bands(page, {400, 500});
        vexo_test::TempDir dir;
        DebugVarInitilize(kDebugImages | 1u, dir.path().c_str());
        Call call{nullptr};
        call.width = page.cols, call.height = page.rows;
        call.mode = c.mode, call.dpi = c.dpi, call.option = 20;
        call.bandList = bands.data(), call.bands = long(bands.size());
        Result r;
        call.Run(r);
        DebugVarInitilize(0, "");
        ASSERT_EQ(r.status, 0) << c.mode << " " << c.dpi;
        for (const char* name : {"MCD_gray_image_MB.tif", "MCD_gray_image_300dpi_Scale.tif",
                                 "MCD_color_image_300dpi_Scale.tif"})
            EXPECT_EQ(vexo_test::FileExists(dir.file(name)), c.banded && std::string(name) == c.banded)
                << c.mode << " " << c.dpi << " " << name;
        EXPECT_TRUE(vexo_test::FileExists(dir.file(c.resolution))) << c.mode << " " << c.dpi;
    }
}

/* A band list that does not hold the page's rows, a band without data, or
 * a band list for an option that cuts images from the page is refused. */
TEST(MultiCropDeskew, BandListsThatDoNotFitAreRefused) {
    const cv::Mat page = mcdtest::FlatbedPage(600, 400, kThree, 2);
    struct Case {
        const char* what;
        std::vector<int> lines;
        bool nullBand, withPage;
        int option;
        uint16_t dpi;
        long status;
    } cases[] = {
        {"rows add up", {200, 200}, false, false, 20, 300, 0},
        {"one row short", {200, 199}, false, false, 20, 300, 3},
        {"one row over", {200, 201}, false, false, 20, 300, 3},
        {"a band of no rows", {400, 0}, false, false, 20, 300, 3},
        {"a band without data", {200, 200}, true, false, 20, 300, 3},
        {"one band and no page", {400}, false, false, 20, 300, 3},
        {"one band with the page", {400}, false, true, 20, 300, 0},
        {"no page for option 0", {200, 200}, false, false, 0, 300, 3},
        {"the page for option 0", {200, 200}, false, true, 0, 300, 0},
        {"no 300-dpi rows left for the last band", {399, 1}, false, false, 20, 1200, 3},
    };
    for (const Case& c : cases) {
        std::vector<MULTIBANDIMAGE> bands = Bands(page, c.lines);
        if (c.nullBand) bands[1].pBand = nullptr;
        Call call{c.withPage ? &page : nullptr};
        call.width = page.cols, call.height = page.rows;
        call.option = c.option, call.dpi = c.dpi;
        call.bandList = bands.data(), call.bands = long(bands.size());
        Result r;
        call.Run(r);
        EXPECT_EQ(r.status, c.status) << c.what;
        if (c.status == 3) EXPECT_TRUE(r.Empty()) << c.what;
    }
}

/* Three printed documents skewed by 3, -5 and 1.5 degrees at 150 dpi: each
 * comes out whole. An edge placed at the nearest of its agreeing contact
 * points lay up to 2 mm inside the document (326 rows of 330, 529 of 540). */
TEST(MultiCropDeskew, SkewedDocumentsComeOutWhole) {
    struct Doc {
        double width, height, angle, x, y;
    };
    const Doc docs[3] = {{3.4, 2.2, 3.0, 2.2, 1.8}, {2.6, 3.6, -5.0, 5.8, 2.7}, {4.2, 2.6, 1.5, 3.6, 6.9}};
    scangen::PageSpec spec;
    spec.dpi = 150, spec.channels = 1, spec.backing = scangen::Backing::Dark;
    spec.scanWidth = 200 / 25.4, spec.scanHeight = 250 / 25.4;
    for (int k = 0; k < 3; ++k) {
        scangen::PageSpec d = spec;
        d.docWidth = docs[k].width, d.docHeight = docs[k].height, d.angle = docs[k].angle;
        d.centreX = docs[k].x, d.centreY = docs[k].y, d.seed = uint32_t(k + 1);
        if (k == 0) spec = d;
        else spec.more.push_back(d);
    }
    const scangen::Page rendered = scangen::Render(spec);
    const cv::Mat page(rendered.height, rendered.width, CV_8U, const_cast<uint8_t*>(rendered.pixels.data()),
                       size_t(rendered.stride));
    Result r;
    Call c{&page};
    c.dpi = 150;
    c.Run(r);
    ASSERT_EQ(r.status, 0);
    ASSERT_EQ(r.count, 3);
    for (int k = 0; k < 3; ++k) {
        const double w = docs[k].width * 150, h = docs[k].height * 150;
        bool found = false;
        for (int i = 0; i < 3; ++i) {
            const double dw = double(r.widths[i]) - w, dh = double(r.heights[i]) - h;
            if (std::fabs(dw) > 15 || std::fabs(dh) > 15) continue;
            found = true;
            /* The whole document and at most a thin rim of the lid. */
            EXPECT_GE(dw, 0) << k;
            EXPECT_GE(dh, 0) << k;
            EXPECT_LE(dw, 5) << k;
            EXPECT_LE(dh, 5) << k;
        }
        EXPECT_TRUE(found) << k;
    }
}

/* Four colour documents at 150 dpi on a lid whose sampled level falls on its
 * own histogram peak: each is found apart, whole and deskewed. With the lid's
 * mean as the marking level, its noise joined two documents and the photo at
 * 1.2 degrees came back unturned. */
TEST(MultiCropDeskew, ColourLidAtItsPeakKeepsDocumentsApart) {
    const double docs[4][5] = {{3.37, 2.13, 2.5, 2.1, 1.6}, {2.4, 5.0, -4.0, 6.5, 3.3},
                               {4.0, 3.0, 1.2, 2.4, 4.7}, {5.8, 4.1, -6.5, 4.1, 9.05}};
    scangen::PageSpec spec;
    spec.dpi = 150, spec.channels = 3, spec.backing = scangen::Backing::Dark;
    spec.scanWidth = 8.27, spec.scanHeight = 11.69;
    for (int k = 0; k < 4; ++k) {
        scangen::PageSpec d = spec;
        d.docWidth = docs[k][0], d.docHeight = docs[k][1], d.angle = docs[k][2];
        d.centreX = docs[k][3], d.centreY = docs[k][4];
        if (k == 0) spec = d;
        else spec.more.push_back(d);
    }
    const scangen::Page rendered = scangen::Render(spec);
    const cv::Mat page(rendered.height, rendered.width, CV_8UC3, const_cast<uint8_t*>(rendered.pixels.data()),
                       size_t(rendered.stride));
    Result r;
    Call c{&page};
    c.dpi = 150, c.mode = 4;
    c.Run(r);
    ASSERT_EQ(r.status, 0);
    ASSERT_EQ(r.count, 4);
    for (int k = 0; k < 4; ++k) {
        const double w = docs[k][0] * 150, h = docs[k][1] * 150;
        int found = -1;
        for (int i = 0; i < 4; ++i)
            if (std::fabs(double(r.widths[i]) - w) < 6 && std::fabs(double(r.heights[i]) - h) < 6) found = i;
        ASSERT_GE(found, 0) << k;
        /* The engine reports the rotation that undoes the skew. */
        EXPECT_NEAR(-r.angles[found], docs[k][2], 0.2) << k;
    }
}

}  // namespace

/* With option 20, bit 7 of the crop word or an IsIDCard of 1 marks an ID
 * card: on the black lid (peak near 14, level L = 29) a document must then
 * lie above (L + 128) / 2 = 78.5, where without the flag (option 2, or
 * option 20 without either) it need only lie above L. A light document and
 * a dim one beside it: the dim one is found or not. Without bit 7 the
 * documents are taken as one, whose box then holds the dim one or not. */
TEST(MultiCropDeskew, TheIdCardFlagOfOption20RaisesTheMarkingLevel) {
    const cv::Mat page =
        mcdtest::FlatbedPage(2550, 2100, {cv::RotatedRect(cv::Point2f(700, 700), cv::Size2f(1000, 800), 0.0f)}, 3);
    const struct {
        int option, autoCrop, idCard, dim, count;
        unsigned long width; /* and top of the first box, option 20 */
        long y;
    } cases[] = {{20, 128, 0, 30, 1, 1002, 299}, {20, 128, 0, 78, 1, 1002, 299}, {20, 128, 0, 79, 2, 1003, 299},
                 {20, 128, 0, 120, 2, 1003, 299}, {2, 128, 0, 28, 1, 0, 0},       {2, 128, 0, 30, 2, 0, 0},
                 {2, 128, 0, 78, 2, 0, 0},        {20, 0, 0, 30, 1, 2002, 297},   {20, 1, 0, 30, 1, 2002, 297},
                 {20, 0, 1, 30, 1, 1002, 299}};
    for (const auto& c : cases) {
        cv::Mat p = page.clone();
        cv::rectangle(p, cv::Rect(1500, 1200, 700, 500), cv::Scalar(c.dim), cv::FILLED);
        Call call{&p};
        call.option = c.option, call.autoCrop = c.autoCrop, call.idCard = c.idCard;
        Result r;
        call.Run(r);
        const std::string what = "option " + std::to_string(c.option) + ", crop word " + std::to_string(c.autoCrop) +
                                 ", IsIDCard " + std::to_string(c.idCard) + ", dim document at " + std::to_string(c.dim);
        ASSERT_EQ(r.status, 0) << what;
        ASSERT_EQ(r.count, c.count) << what;
        if (c.option == 20) {
            EXPECT_EQ(r.widths[0], c.width) << what;
            EXPECT_EQ(r.ys[0], c.y) << what;
        }
        if (c.option == 20 && c.count == 2) {
            EXPECT_EQ(r.xs[1], 1500);
            EXPECT_EQ(r.ys[1], 1200);
            EXPECT_EQ(r.widths[1], 700u);
            EXPECT_EQ(r.heights[1], 500u);
        }
    }
}

namespace {

/* The refusals before the page's size and image are checked leave the
 * caller's count as it was and log less: the resolution and output-mode
 * checks nothing, the band count its message and exit banner; the later
 * checks clear the count and add the time line. */
TEST(MultiCropDeskew, EarlyRefusalsLeaveTheCountAndLogOnlyWhatTheirCheckSays) {
    const cv::Mat page = mcdtest::FlatbedPage(600, 400, {}, 1);
    struct Case {
        const char* what;
        uint16_t dpi;
        int outMode;  // 0: the scan mode
        long bands;
        bool nullPage;
        int mode;
        int count;  // after the call, from 5
        bool banner, time;
    };
    const Case cases[] = {
        {"resolution 0", 0, 0, 0, false, 2, 5, false, false},   {"output mode 4", 300, 4, 0, false, 2, 5, false, false},
        {"31 bands", 300, 0, 31, false, 2, 5, true, false},     {"no page", 300, 0, 0, true, 2, 5, true, true},
        {"mode 1", 300, 0, 0, false, 1, 0, true, true},
    };
    for (const Case& c : cases) {
        vexo_test::TempDir dir;
        DebugVarInitilize(2u, dir.path().c_str());
        Call call{c.nullPage ? nullptr : &page};
        call.dpi = c.dpi, call.bands = c.bands, call.mode = c.mode, call.scanMode = 2;
        call.ni.OutImage.OutMode = uint16_t(c.outMode);
        call.width = 600, call.height = 400;
        Result r;
        r.count = 5;
        call.Run(r);
        DebugVarInitilize(0, "");
        EXPECT_EQ(r.status, 3) << c.what;
        EXPECT_EQ(r.count, c.count) << c.what;
        const std::string log = vexo_test::ReadFile(dir.file("DebugLog.Log"));
        EXPECT_EQ(log.find("<=Out MultiCropDeskew <MultiCropDeskew>") != std::string::npos, c.banner) << c.what;
        EXPECT_EQ(log.find("Time=") != std::string::npos, c.time) << c.what;
    }
}

/* Each memory failure names its buffer as the path that failed does: the
 * whole-page results of the marking and of a detection without documents,
 * the crop-only lists, option 3's rotated frame, and the turned one-document
 * paths, which name nothing. */
TEST(MultiCropDeskew, MemoryFailuresNameTheirBufferAsTheirPathDoes) {
    const cv::Mat blank = mcdtest::FlatbedPage(900, 700, {}, 5);
    const cv::Mat white(700, 900, CV_8U, cv::Scalar(230));
    const cv::Mat one =
        mcdtest::FlatbedPage(900, 700, {cv::RotatedRect(cv::Point2f(450, 350), cv::Size2f(500, 400), 2)}, 6);
    cv::Mat colour;
    cv::cvtColor(one, colour, cv::COLOR_GRAY2RGB);
    struct Case {
        const char* what;
        const cv::Mat* page;
        int option;
        std::vector<std::string> logged, never;
        uint16_t dpi = 300;
    };
    const Case cases[] = {
        {"no dark lid", &white, 0,
         {"(pOutImage) ! ", "(pOutWidth) !", "(pOutHeight) !", "(*(*pOutImage)) !"},
         {"(*pOutImage) ! ", "(pOutWidth) ! ", "(*(*pOutImage)) ! "}},
        {"no document", &blank, 0,
         {"(*pOutImage) ! ", "(pOutWidth) ! ", "(pOutHeight) ! ", "(*(*pOutImage)) ! "},
         {"(pOutImage) ! ", "(pOutWidth) !", "(*(*pOutImage)) !"}},
        {"crop only", &one, 2, {"(pOutImage) !", "(*(*pOutImage+i)) !"}, {"(*pOutImage) !"}},
        {"whole page deskewed", &one, 3, {"(pOutImage) !", "(pOutWidth) !", "(*(*pOutImage)) !"}, {""}},
        {"whole page deskewed and turned", &one, 10, {""}, {"(pOutImage) !", "(*(*pOutImage)) !"}},
        {"whole page deskewed and upright", &one, 6, {""}, {"(pOutImage) !", "(*(*pOutImage)) !"}},
        {"colour page above 600 dpi", &colour, 0, {"(color_image_300dpi) !"}, {}, 601},
    };
    for (const Case& c : cases) {
        vexo_test::TempDir dir;
        DebugVarInitilize(1u, dir.path().c_str());
        for (uint64_t nth = 1; nth < 400; ++nth) {
            Call call{c.page};
            call.option = c.option;
            call.autoCrop = 0;
            call.mode = c.page->channels() == 3 ? 4 : 2;
            call.dpi = c.dpi;
            Result r;
            SetAllocationFailure(nth);
            call.Run(r);
            const uint64_t counted = AllocationsCounted();
            SetAllocationFailure(0);
            if (r.status == 0 && counted < nth) break;
        }
        DebugVarInitilize(0, "");
        const std::string log = vexo_test::ReadFile(dir.file("DebugLog.Log"));
        /* "" stands for the message that names nothing. */
        const auto line = [](const std::string& m) { return "\nMemory allocate fail" + (m.empty() ? "" : " " + m) + "\n"; };
        for (const std::string& m : c.logged) EXPECT_NE(log.find(line(m)), std::string::npos) << c.what << ": " << m;
        for (const std::string& m : c.never) EXPECT_EQ(log.find(line(m)), std::string::npos) << c.what << ": " << m;
    }
}

/* The detect-only option logs the buffers it releases before it writes its
 * lists and the end of that release; every page is dumped on entry. */
TEST(MultiCropDeskew, DetectOnlyLogsItsReleasesAndThePageIsDumpedOnEntry) {
    const cv::Mat page = mcdtest::FlatbedPage(2550, 2100, kThree, 3);
    vexo_test::TempDir dir;
    DebugVarInitilize(kDebugImages | 2u, dir.path().c_str());
    Call call{&page};
    call.option = 20;
    Result r;
    call.Run(r);
    DebugVarInitilize(0, "");
    ASSERT_EQ(r.status, 0);
    ASSERT_EQ(r.count, 3);
    const std::string log = vexo_test::ReadFile(dir.file("DebugLog.Log"));
    const size_t in = log.find("] option=20 in\n"), first = log.find("] Free area_color="),
                 last = log.find("] Free end_y="), end = log.find("] Free memory end!\n");
    ASSERT_NE(in, std::string::npos);
    ASSERT_NE(end, std::string::npos);
    EXPECT_LT(in, first);
    EXPECT_LT(first, last);
    EXPECT_LT(last, end);
    EXPECT_LT(end, log.find("\nMultiCropDeskew inter out\n"));
    NIDATA ni{};
    uint8_t* raw = nullptr;
    ASSERT_EQ(LoadTiffFile(dir.file("MCD_in_raw_image.tif").c_str(), &ni, &raw), 0);
    EXPECT_EQ(int(ni.InImage.Pixel), page.cols);
    EXPECT_EQ(int(ni.InImage.Line), page.rows);
    EXPECT_EQ(0, std::memcmp(raw, page.data, page.total()));
    FreeMemoryBlock(raw);
}

/* The crop shown to the orientation engine is dumped only when there is an
 * engine, colour crops too. */
TEST(MultiCropDeskew, TheCropShownToTheDetectorIsDumpedOnlyWithADetector) {
    const cv::Mat gray = mcdtest::FlatbedPage(1500, 1200, {cv::RotatedRect(cv::Point2f(750, 600), cv::Size2f(1010, 640), 3.0f)}, 17);
    cv::Mat colour;
    cv::cvtColor(gray, colour, cv::COLOR_GRAY2RGB);
    for (const bool detector : {true, false})
        for (const cv::Mat* page : {&gray, static_cast<const cv::Mat*>(&colour)}) {
            vexo_test::TempDir dir;
            DebugVarInitilize(kDebugImages | 1u, dir.path().c_str());
            MCDSetDetectAngle(detector ? StubDetector : nullptr);
            g_answer = 0;
            Call call{page};
            call.option = 4;
            call.mode = page->channels() == 3 ? 4 : 2;
            Result r;
            call.Run(r);
            MCDSetDetectAngle(nullptr);
            DebugVarInitilize(0, "");
            ASSERT_EQ(r.status, 0);
            EXPECT_EQ(vexo_test::FileExists(dir.file("CropOnly.tif")), detector) << page->channels();
        }
}

}  // namespace

namespace {

/* Result lists the caller passes are filled in place, also by the options
 * that build their images in a second pass and by the one-document whole
 * pages: a list put in their place would lose the caller's. */
TEST(MultiCropDeskew, ACallersResultListsAreFilledInPlace) {
    const cv::Mat three = mcdtest::FlatbedPage(2550, 2100, kThree, 16);
    const cv::Mat one =
        mcdtest::FlatbedPage(900, 700, {cv::RotatedRect(cv::Point2f(450, 350), cv::Size2f(500, 400), 2)}, 6);
    struct Case {
        const cv::Mat* page;
        int option, autoCrop, count;
    } cases[] = {{&three, 4, 128, 3}, {&three, 5, 128, 3}, {&three, 9, 128, 3}, {&three, 18, 128, 3},
                 {&one, 6, 0, 1},     {&one, 7, 0, 1},     {&one, 10, 0, 1},    {&one, 11, 0, 1}};
    for (const Case& c : cases) {
        Call call{c.page};
        call.option = c.option, call.autoCrop = c.autoCrop;
        Result r;
        r.images = static_cast<uint8_t**>(AllocateMemory(nullptr, 4 * sizeof(uint8_t*), 64));
        r.widths = static_cast<unsigned long*>(AllocateMemory(nullptr, 4 * sizeof(unsigned long), 64));
        r.heights = static_cast<unsigned long*>(AllocateMemory(nullptr, 4 * sizeof(unsigned long), 64));
        uint8_t** const images = r.images;
        unsigned long* const widths = r.widths;
        call.Run(r);
        ASSERT_EQ(r.status, 0) << c.option;
        ASSERT_EQ(r.count, c.count) << c.option;
        EXPECT_EQ(r.images, images) << c.option;
        EXPECT_EQ(r.widths, widths) << c.option;
        for (int k = 0; k < r.count; ++k) EXPECT_TRUE(r.images[k] && r.widths[k] > 0) << c.option << " " << k;
    }
}

}  // namespace

namespace {

/* A page whose size does not fit the allocator's 32-bit block sizes, or a
 * call without its count or lists, is refused before anything is read. */
TEST(MultiCropDeskew, OversizedPagesAndMissingOutputsAreRefusedUnread) {
    uint8_t page[16] = {};
    struct Case {
        const char* what;
        unsigned long w, h;
        int mode;
        bool count, lists;
        long status;
    } cases[] = {
        {"65536 pixels wide", 65536, 1, 2, true, true, 3},
        {"65535 wide, colour, over 4 GiB", 65535, 30000, 4, true, true, 3},
        {"no count", 4, 4, 2, false, true, 3},
        {"no lists", 4, 4, 2, true, false, 3},
    };
    for (const Case& c : cases) {
        NIDATA ni{};
        ni.InImage.ScanMode = uint8_t(c.mode);
        ni.InImage.XRes = ni.InImage.YRes = 300;
        Result r;
        const long status = MultiCropDeskew(c.w, c.h, page, c.mode, 300, 300, 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, 128,
                                            0, 2, 2, 2, 2, 12.7, 0, c.lists ? &r.images : nullptr, &r.widths, &r.heights,
                                            c.count ? &r.count : nullptr, &r.readIndex, &r.angles, 0, 0, 0, 0, &ni, &r.xs,
                                            &r.ys, 0, nullptr, 0);
        EXPECT_EQ(status, c.status) << c.what;
        EXPECT_TRUE(r.Empty()) << c.what;
    }
}

}  // namespace

namespace {

/* The frame of a page deskewed whole: its size truncated, and offsets that
 * truncate toward zero. */
TEST(MultiCropDeskew, RotatedFrameWorkedValues) {
    struct Case {
        unsigned long w, h;
        double theta;
        unsigned long fw, fh;
        int offX, offY;
    } cases[] = {
        {1000, 600, 0.1, 1053, 695, 0, -99},  {1000, 600, -0.1, 1053, 695, -59, 0},
        {1000, 500, 0.1, 1043, 596, 0, -99},  {1000, 500, -0.1, 1043, 596, -49, 0},
        {1000, 500, 1e-9, 999, 499, 0, 0},
    };
    for (const Case& c : cases) {
        const MCDFrame f = MCDRotatedFrame(c.w, c.h, c.theta);
        EXPECT_EQ(f.width, c.fw) << c.w << "x" << c.h << " at " << c.theta;
        EXPECT_EQ(f.height, c.fh) << c.w << "x" << c.h << " at " << c.theta;
        EXPECT_EQ(f.offX, c.offX) << c.w << "x" << c.h << " at " << c.theta;
        EXPECT_EQ(f.offY, c.offY) << c.w << "x" << c.h << " at " << c.theta;
    }
}

}  // namespace
