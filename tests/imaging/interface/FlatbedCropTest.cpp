/* The flatbed exports of the built library on generated flatbed pages:
 * DeskewCrop hands out the first document, GetMultipleImage the others once
 * each, the detect-only exports give one record per document, and what is
 * not fetched is released. The engine linked in-process is the oracle for
 * the option each crop mode and turn selects. */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <opencv2/imgproc.hpp>
#include <vector>

#include "FlatbedPage.h"
#include "Imvara.h"
#include "LoadedLibrary.h"
#include "LoopbackServer.h"
#include "MCD/MCD.h"
#include "ScanGenerator.h"
#include "TempDir.h"

namespace {

using CropFn = long (*)(const uint8_t*, uint8_t**, NIDATA*, LDOCUMENTINFO*, long*);
using NoCoverFn = long (*)(const uint8_t*, const uint8_t*, uint8_t**, NIDATA*, LDOCUMENTINFO*, int32_t, long*);
using DetectFn = long (*)(const uint8_t*, DETECTANGLEINFO**, NIDATA*, long*, long*);
using DetectMbFn = long (*)(long, const MULTIBANDIMAGE*, DETECTANGLEINFO**, NIDATA*, long*, long*);

const std::vector<cv::RotatedRect> kThree = {
    cv::RotatedRect(cv::Point2f(700, 600), cv::Size2f(1010, 640), 3.0f),
    cv::RotatedRect(cv::Point2f(1800, 700), cv::Size2f(700, 900), -7.0f),
    cv::RotatedRect(cv::Point2f(1100, 1650), cv::Size2f(1200, 600), 0.0f),
};
const std::vector<cv::RotatedRect> kTwo = {
    cv::RotatedRect(cv::Point2f(450, 400), cv::Size2f(600, 400), 3.0f),
    cv::RotatedRect(cv::Point2f(1100, 750), cv::Size2f(500, 700), -6.0f),
};
const std::vector<cv::RotatedRect> kOne = {cv::RotatedRect(cv::Point2f(900, 800), cv::Size2f(1000, 700), 4.0f)};

NIDATA FlatbedRecord(const cv::Mat& page) {
    NIDATA ni{};
    ni.InImage.ScanType = 0;
    ni.InImage.ScanMode = page.channels() == 3 ? 4 : 2;
    ni.InImage.BitsPerPixel = uint8_t(8 * page.channels());
    ni.InImage.SamplePerPixel = uint8_t(page.channels());
    ni.InImage.Pixel = uint32_t(page.cols);
    ni.InImage.Line = uint32_t(page.rows);
    ni.InImage.BytesPerLine = uint32_t(page.step);
    ni.InImage.XRes = ni.InImage.YRes = 300;
    ni.OutImage.OutMode = ni.InImage.ScanMode;
    /* Several documents, cropped and deskewed. */
    ni.OutImage.AutoCrop = 128;
    ni.OutImage.Rotate = 1;
    return ni;
}

class FlatbedCrop : public ::testing::Test {
protected:
    void SetUp() override {
        lib_.Load();
        ASSERT_EQ(lib_.Get<long (*)(const char*)>("InitializeLib")("test"), 0);
        crop_ = lib_.Get<CropFn>("DeskewCrop");
        next_ = lib_.Get<CropFn>("GetMultipleImage");
        free_ = lib_.Get<long (*)(void*)>("FreeMemory");
        terminate_ = lib_.Get<long (*)()>("TerminateLib");
    }
    /* Every document of the page: DeskewCrop, then GetMultipleImage until it
     * fails. A successful fetch consumes the image handed to it; the failing
     * one gives *pDes back null and leaves the last image to the caller. */
    std::vector<cv::Mat> AllDocuments(const cv::Mat& page, NIDATA ni, std::vector<long>* statuses = nullptr,
                                      std::vector<float>* angles = nullptr) {
        std::vector<cv::Mat> docs;
        uint8_t* out = nullptr;
        uint8_t* last = nullptr;
        long status = -1;
        LDOCUMENTINFO info{};
        long r = crop_(page.data, &out, &ni, &info, &status);
        while (r == 0) {
            docs.push_back(cv::Mat(int(ni.OutImage.ImageHeight), int(ni.OutImage.ImageWidth),
                                   CV_8UC(page.channels()), out)
                               .clone());
            if (statuses) statuses->push_back(status);
            if (angles) angles->push_back(info.fSkewedAngle);
            last = out;
            r = next_(nullptr, &out, &ni, &info, &status);
        }
        EXPECT_EQ(r, -4005);
        EXPECT_EQ(status, -1009);
        EXPECT_EQ(out, nullptr);
        free_(last);
        free_(out);
        return docs;
    }
    vexo_test::TempDir dir_;
    vexo_test::LoadedLibrary lib_{dir_.path()};
    CropFn crop_ = nullptr, next_ = nullptr;
    long (*free_)(void*) = nullptr;
    long (*terminate_)() = nullptr;
};

/* The engine run in-process with the option a crop mode and turn must select. */
std::vector<cv::Mat> EngineDocuments(const cv::Mat& page, NIDATA ni, int option) {
    uint8_t** images = nullptr;
    unsigned long *widths = nullptr, *heights = nullptr;
    float* angles = nullptr;
    long *xs = nullptr, *ys = nullptr;
    int count = 0, read = 0;
    const auto& in = ni.InImage;
    const auto& out = ni.OutImage;
    const long r = imva::MultiCropDeskew(in.Pixel, in.Line, page.data, in.ScanMode, in.XRes, in.YRes, option,
                                         out.Color.BackgroundColorR, out.Color.BackgroundColorG,
                                         out.Color.BackgroundColorB, out.Gray.BackgroundColor, nullptr, nullptr,
                                         nullptr, out.AutoCrop, in.BackgroundColor, 2.0, 2.0, 2.0, 2.0, 12.7, 0,
                                         &images, &widths, &heights, &count, &read, &angles, 0, 0, 0, 0, &ni, &xs, &ys, 0,
                                         nullptr, 0);
    EXPECT_EQ(r, 0) << option;
    std::vector<cv::Mat> docs;
    for (int i = 0; r == 0 && i < count; ++i)
        docs.push_back(cv::Mat(int(heights[i]), int(widths[i]), CV_8UC(page.channels()), images[i]).clone());
    imva::MCDFreeBufferList(&images, count);
    imva::MCDFreeBuffer(&widths);
    imva::MCDFreeBuffer(&heights);
    imva::MCDFreeBuffer3(&angles);
    imva::MCDFreeBuffer2(&xs);
    imva::MCDFreeBuffer2(&ys);
    return docs;
}

void ExpectSameDocuments(const std::vector<cv::Mat>& got, const std::vector<cv::Mat>& want, const char* what) {
    ASSERT_EQ(got.size(), want.size()) << what;
    for (size_t i = 0; i < got.size(); ++i) {
        ASSERT_EQ(got[i].size(), want[i].size()) << what << " doc " << i;
        EXPECT_EQ(cv::norm(got[i], want[i], cv::NORM_INF), 0) << what << " doc " << i;
    }
}

}  // namespace

TEST_F(FlatbedCrop, ThreeDocumentsComeOutOnceEachWithTheCountLeft) {
    const cv::Mat page = mcdtest::FlatbedPage(2550, 2100, kThree, 3);
    std::vector<long> statuses;
    std::vector<float> angles;
    const std::vector<cv::Mat> docs = AllDocuments(page, FlatbedRecord(page), &statuses, &angles);
    ASSERT_EQ(docs.size(), 3u);
    EXPECT_EQ(statuses, (std::vector<long>{2, 1, 0}));
    /* Each truth is met by exactly one document: its angle, its size, and
     * paper nearly to its edges. */
    std::vector<int> hits(kThree.size(), 0);
    for (size_t k = 0; k < docs.size(); ++k) {
        EXPECT_GT(cv::countNonZero(docs[k] > 150), int(docs[k].total() * 0.97)) << k;
        for (size_t t = 0; t < kThree.size(); ++t)
            if (std::fabs(angles[k] - kThree[t].angle) < 0.3 &&
                std::fabs(docs[k].cols - kThree[t].size.width) < 40 &&
                std::fabs(docs[k].rows - kThree[t].size.height) < 40)
                ++hits[t];
    }
    EXPECT_EQ(hits, (std::vector<int>{1, 1, 1}));
    EXPECT_EQ(terminate_(), 0);
}

TEST_F(FlatbedCrop, OneDocumentLeavesNothingToFetch) {
    const cv::Mat page = mcdtest::FlatbedPage(2000, 1600, kOne, 5);
    NIDATA ni = FlatbedRecord(page);
    uint8_t* out = nullptr;
    long status = -1;
    LDOCUMENTINFO info{};
    ASSERT_EQ(crop_(page.data, &out, &ni, &info, &status), 0);
    EXPECT_EQ(status, 0);
    EXPECT_NEAR(ni.OutImage.ImageWidth, 1000, 40);
    EXPECT_NEAR(ni.OutImage.ImageHeight, 700, 40);
    EXPECT_NEAR(info.fSkewedAngle, 4.0, 0.3);
    /* The failed fetch gives *pDes back null and leaves the caller's image
     * to the caller. */
    uint8_t* held = out;
    EXPECT_EQ(next_(nullptr, &out, &ni, &info, &status), -4005);
    EXPECT_EQ(status, -1009);
    EXPECT_EQ(out, nullptr);
    free_(held);
}

TEST_F(FlatbedCrop, CropModeAndTurnSelectTheEngineOption) {
    const cv::Mat page = mcdtest::FlatbedPage(1500, 1200, kTwo, 8);
    struct Case {
        uint8_t rotate, autoCrop;
        int option;
    };
    const Case cases[] = {{0, 0, 0},   {0, 128, 2},  {1, 0, 3},  {1, 128, 0},  {2, 0, 6},  {2, 128, 4},
                          {3, 0, 11},  {3, 128, 9},  {4, 0, 15}, {4, 128, 13}, {5, 0, 19}, {5, 128, 17},
                          {6, 0, 0},   {6, 128, 0}};
    for (const Case& c : cases) {
        NIDATA ni = FlatbedRecord(page);
        ni.OutImage.Rotate = c.rotate;
        ni.OutImage.AutoCrop = c.autoCrop;
        const std::string what = "rotate " + std::to_string(c.rotate) + " autocrop " + std::to_string(c.autoCrop);
        ExpectSameDocuments(AllDocuments(page, ni), EngineDocuments(page, ni, c.option), what.c_str());
    }
    /* Options 4 and 6 part only for a lone document: 6 turns the whole page. */
    const cv::Mat lone = mcdtest::FlatbedPage(2000, 1600, kOne, 5);
    for (const Case& c : {Case{2, 0, 6}, Case{2, 128, 4}}) {
        NIDATA ni = FlatbedRecord(lone);
        ni.OutImage.Rotate = c.rotate;
        ni.OutImage.AutoCrop = c.autoCrop;
        const std::string what = "one document, autocrop " + std::to_string(c.autoCrop);
        ExpectSameDocuments(AllDocuments(lone, ni), EngineDocuments(lone, ni, c.option), what.c_str());
    }
}

TEST_F(FlatbedCrop, ColourPageGivesColourDocuments) {
    cv::Mat gray = mcdtest::FlatbedPage(2550, 2100, kThree, 9), page;
    cv::cvtColor(gray, page, cv::COLOR_GRAY2BGR);
    NIDATA ni = FlatbedRecord(page);
    ExpectSameDocuments(AllDocuments(page, ni), EngineDocuments(page, ni, 0), "colour");
}

TEST_F(FlatbedCrop, EntryChecks) {
    const cv::Mat page = mcdtest::FlatbedPage(600, 400, kOne, 1);
    struct Case {
        const char* what;
        uint8_t scanMode, bits;
        bool nullPage;
        long result, status;
    };
    const Case cases[] = {{"no page", 2, 8, true, -4007, -1018},
                          {"black and white", 1, 1, false, -4003, -1006},
                          {"32-bit", 8, 32, false, -4003, -1008},
                          {"16-bit gray", 2, 16, false, -4003, -1008}};
    for (const Case& c : cases) {
        NIDATA ni = FlatbedRecord(page);
        ni.InImage.ScanMode = c.scanMode;
        ni.InImage.BitsPerPixel = c.bits;
        uint8_t* out = nullptr;
        long status = 0;
        EXPECT_EQ(crop_(c.nullPage ? nullptr : page.data, &out, &ni, nullptr, &status), c.result) << c.what;
        EXPECT_EQ(status, c.status) << c.what;
        EXPECT_EQ(out, nullptr) << c.what;
    }
    /* Without a place for the document the engine does not run. */
    {
        NIDATA ni = FlatbedRecord(page);
        long status = 0;
        EXPECT_EQ(crop_(page.data, nullptr, &ni, nullptr, &status), -4007);
        EXPECT_EQ(status, -1018);
    }
    /* An engine refusal (a light lid) maps to not supported, nothing pending. */
    NIDATA ni = FlatbedRecord(page);
    ni.InImage.BackgroundColor = 200;
    uint8_t* out = nullptr;
    long status = 0;
    EXPECT_EQ(crop_(page.data, &out, &ni, nullptr, &status), -4002);
    EXPECT_EQ(status, -1006);
    EXPECT_EQ(next_(nullptr, &out, &ni, nullptr, &status), -4005);
}

/* Documents never fetched, of a page replaced by the next page and of the
 * last page before TerminateLib, are released (the leak checker of the
 * sanitizer build fails the case otherwise). */
TEST_F(FlatbedCrop, UnfetchedDocumentsAreReleased) {
    const cv::Mat page = mcdtest::FlatbedPage(2550, 2100, kThree, 4);
    NIDATA ni = FlatbedRecord(page);
    uint8_t* out = nullptr;
    long status = -1;
    ASSERT_EQ(crop_(page.data, &out, &ni, nullptr, &status), 0);
    ASSERT_EQ(status, 2);
    ASSERT_EQ(crop_(page.data, &out, &ni, nullptr, &status), 0);
    ASSERT_EQ(status, 2);
    /* The hand-out restarted with the new page. */
    ASSERT_EQ(next_(nullptr, &out, &ni, nullptr, &status), 0);
    EXPECT_EQ(status, 1);
    free_(out);
    EXPECT_EQ(terminate_(), 0);
    EXPECT_EQ(next_(nullptr, &out, &ni, nullptr, &status), -4005);
}

TEST_F(FlatbedCrop, OpenCoverScanSubtractsTheLampOffScan) {
    /* Lamp on: documents on the room-lit open glass; lamp off: the glass
     * alone. Their difference is dark wherever no document lies. */
    cv::Mat on = mcdtest::FlatbedPage(2550, 2100, kThree, 6, 0, 225);
    const cv::Mat glass = on < 100;
    cv::Mat off(on.size(), CV_8U, cv::Scalar(0));
    off.setTo(170, glass);
    on.setTo(180, glass);
    cv::Mat expected;
    cv::subtract(on, off, expected);
    auto run = lib_.Get<NoCoverFn>("DeskewCrop_FB_NoUpperCover");
    NIDATA ni = FlatbedRecord(on);
    uint8_t* out = nullptr;
    long status = -1;
    ASSERT_EQ(run(on.data, off.data, &out, &ni, nullptr, 0, &status), 0);
    EXPECT_EQ(status, 2);
    NIDATA oracle = FlatbedRecord(expected);
    const std::vector<cv::Mat> want = EngineDocuments(expected, oracle, 0);
    ASSERT_EQ(want.size(), 3u);
    EXPECT_EQ(cv::norm(cv::Mat(int(ni.OutImage.ImageHeight), int(ni.OutImage.ImageWidth), CV_8U, out), want[0],
                       cv::NORM_INF),
              0);
    struct Case {
        const char* what;
        uint8_t scanType, background;
        bool nullOff;
        long result, status;
    };
    const Case cases[] = {{"no lamp-off scan", 0, 0, true, -4007, -1018},
                          {"sheet feeder", 1, 0, false, -4002, -1007},
                          {"background 128", 0, 128, false, -4002, -1007},
                          {"background 127", 0, 127, false, 0, 2}};
    for (const Case& c : cases) {
        NIDATA n = FlatbedRecord(on);
        n.InImage.ScanType = c.scanType;
        n.InImage.BackgroundColor = c.background;
        EXPECT_EQ(run(on.data, c.nullOff ? nullptr : off.data, &out, &n, nullptr, 0, &status), c.result) << c.what;
        EXPECT_EQ(status, c.status) << c.what;
    }
    free_(out);
}

TEST_F(FlatbedCrop, DetectAngleGivesOneRecordPerDocument) {
    const cv::Mat page = mcdtest::FlatbedPage(2550, 2100, kThree, 3);
    auto detect = lib_.Get<DetectFn>("DeskewCropOnlyDetectAngle");
    const std::vector<cv::Mat> docs = AllDocuments(page, FlatbedRecord(page));
    ASSERT_EQ(docs.size(), 3u);
    DETECTANGLEINFO records[4] = {};
    DETECTANGLEINFO* p = records;
    long capacity = 4, status = 0;
    NIDATA ni = FlatbedRecord(page);
    ASSERT_EQ(detect(page.data, &p, &ni, &capacity, &status), 0);
    ASSERT_EQ(status, 3);
    for (long i = 0; i < 3; ++i) {
        const DETECTANGLEINFO& r = records[i];
        EXPECT_EQ(r.index, i);
        /* The document lies at its origin with its size: the centre of the
         * record's box is the centre of one truth, at its angle. */
        bool matched = false;
        for (const auto& t : kThree)
            matched = matched || (std::fabs(r.x + r.width / 2.0 - t.center.x) < 60 &&
                                  std::fabs(r.y + r.height / 2.0 - t.center.y) < 60 &&
                                  std::abs(r.angle - long(t.angle * 128)) <= 40);
        EXPECT_TRUE(matched) << i << ": " << r.x << "," << r.y << " " << r.width << "x" << r.height << " "
                             << r.angle;
    }
    EXPECT_EQ(records[3].width, 0);
    /* A record array too small: its whole capacity written, -1023, and
     * nothing left for GetMultipleImage. */
    DETECTANGLEINFO two[2] = {};
    p = two;
    capacity = 2;
    ASSERT_EQ(detect(page.data, &p, &ni, &capacity, &status), 0);
    EXPECT_EQ(status, -1023);
    EXPECT_EQ(two[0].width, records[0].width);
    EXPECT_EQ(two[1].width, records[1].width);
    uint8_t* out = nullptr;
    EXPECT_EQ(next_(nullptr, &out, &ni, nullptr, &status), -4005);
    /* The ID-card mark in the first record is cleared before the run. */
    DETECTANGLEINFO card[4] = {};
    card[0].index = 1;
    p = card;
    capacity = 4;
    ASSERT_EQ(detect(page.data, &p, &ni, &capacity, &status), 0);
    EXPECT_EQ(card[0].index, 0);
}

/* With the debug word's upload bit, a flatbed detect-only run sends its
 * records to the configured log server, named after the call's start time,
 * and names the page record and page uploads in the log; without the bit
 * nothing is sent. Only the first upload finds the one-connection server. */
TEST_F(FlatbedCrop, DetectAngleUploadsItsRecordsWithTheDebugBit) {
    const cv::Mat page = mcdtest::FlatbedPage(2550, 2100, kThree, 3);
    auto detect = lib_.Get<DetectFn>("DeskewCropOnlyDetectAngle");
    auto setDebug = lib_.Get<long (*)(uint32_t, const char*)>("SetDebugMode");
    auto setIni = lib_.Get<void (*)(const char*)>("SetImvaraINIPath");
    vexo_test::TempDir dir;
    setIni(dir.path().c_str());
    for (const bool upload : {false, true}) {
        SCOPED_TRACE(upload ? "upload bit" : "no upload bit");
        vexo_test::LoopbackServer server(vexo_test::LoopbackServer::Mode::Answer);
        vexo_test::WriteFile(dir.file("Imvara.ini"), "[Imvara]\nUploadAddress=127.0.0.1\nUploadPort=" +
                                                         std::to_string(server.port()) + "\nUploadTimeoutMs=200\n");
        setDebug(upload ? (1u << 28) | 1u : 1u, dir.path().c_str());
        DETECTANGLEINFO records[4] = {};
        DETECTANGLEINFO* p = records;
        long capacity = 4, status = 0;
        NIDATA ni = FlatbedRecord(page);
        const time_t before = time(nullptr);
        ASSERT_EQ(detect(page.data, &p, &ni, &capacity, &status), 0);
        ASSERT_EQ(status, 3);
        setDebug(0, dir.path().c_str());
        server.Finish();
        if (!upload) {
            EXPECT_EQ(server.connections(), 0);
            continue;
        }
        ASSERT_EQ(server.connections(), 1);
        /* The call's start time names the uploads: the second read before
         * the call, or the next one if the call began on its boundary. */
        const std::string& request = server.request();
        std::string stamp;
        for (const time_t t : {before, before + 1}) {
            char text[32] = {};
            tm local{};
            localtime_r(&t, &local);
            strftime(text, sizeof text, "%a_%b_%e_%H_%M_%S_%Y", &local);
            for (char* c = text; *c; ++c)
                if (*c == ' ') *c = '_';
            if (request.find(text) != std::string::npos) stamp = text;
        }
        ASSERT_FALSE(stamp.empty()) << request.substr(0, 120);
        EXPECT_NE(request.find(std::string("logtype=ImvaraDeskewCropOnlyDetectAngle&filename=") + stamp +
                               "_ImvaDCODALOG.txt HTTP/1.1"),
                  std::string::npos)
            << request.substr(0, 120);
        const std::string body(reinterpret_cast<const char*>(records), 3 * sizeof(DETECTANGLEINFO));
        ASSERT_GE(request.size(), body.size());
        EXPECT_EQ(request.substr(request.size() - body.size()), body);
        const std::string log = vexo_test::ReadFile(dir.file("DebugLog.Log"));
        EXPECT_NE(log.find("len=24 "), std::string::npos);
        EXPECT_NE(log.find(std::string("NI_filename=") + stamp + "_ImvaDCODANI.txt"), std::string::npos);
        EXPECT_NE(log.find(std::string("IMG_filename=") + stamp + "_ImvaDCODAIMG"), std::string::npos);
    }
    setIni("");
}

TEST_F(FlatbedCrop, DetectAngleEntryChecks) {
    const cv::Mat page = mcdtest::FlatbedPage(600, 400, kOne, 1);
    auto detect = lib_.Get<DetectFn>("DeskewCropOnlyDetectAngle");
    auto detectMb = lib_.Get<DetectMbFn>("DeskewCropOnlyDetectAngle_MB");
    DETECTANGLEINFO records[2] = {};
    DETECTANGLEINFO* p = records;
    DETECTANGLEINFO* none = nullptr;
    MULTIBANDIMAGE band{};
    band.pBand = page.data;
    band.dwLines = uint32_t(page.rows);
    struct Case {
        const char* what;
        bool banded;
        const uint8_t* src;
        DETECTANGLEINFO** des;
        long capacity;
        uint8_t scanMode, bits;
        long bands;
        long result, status;
    };
    const Case cases[] = {
        {"capacity 0", false, page.data, &p, 0, 2, 8, 0, -4007, -1018},
        {"no page", false, nullptr, &p, 2, 2, 8, 0, -4007, -1018},
        {"no records", false, page.data, &none, 2, 2, 8, 0, -4007, -1018},
        {"black and white", false, page.data, &p, 2, 1, 1, 0, -4003, -1006},
        {"32-bit", false, page.data, &p, 2, 8, 32, 0, -4003, -1008},
        {"bands, capacity 0", true, nullptr, &p, 0, 2, 8, 1, -4007, -1018},
        {"no bands", true, nullptr, &p, 2, 2, 8, 0, -4007, -1018},
    };
    for (const Case& c : cases) {
        NIDATA ni = FlatbedRecord(page);
        ni.InImage.ScanMode = c.scanMode;
        ni.InImage.BitsPerPixel = c.bits;
        long capacity = c.capacity, status = 0;
        const long r = c.banded ? detectMb(c.bands, &band, c.des, &ni, &capacity, &status)
                                : detect(c.src, c.des, &ni, &capacity, &status);
        EXPECT_EQ(r, c.result) << c.what;
        EXPECT_EQ(status, c.status) << c.what;
    }
}

TEST_F(FlatbedCrop, SwitchBackgroundFillsTheLid) {
    auto run = lib_.Get<CropFn>("SwitchBackground");
    const cv::Mat gray = mcdtest::FlatbedPage(1500, 1200, kTwo, 7);
    cv::Mat colour;
    cv::cvtColor(gray, colour, cv::COLOR_GRAY2BGR);
    for (const cv::Mat* page : std::vector<const cv::Mat*>{&gray, &colour}) {
        NIDATA ni = FlatbedRecord(*page);
        ni.OutImage.Gray.BackgroundColor = 255;
        ni.OutImage.Color.BackgroundColorR = 10;
        ni.OutImage.Color.BackgroundColorG = 20;
        ni.OutImage.Color.BackgroundColorB = 30;
        uint8_t* out = nullptr;
        long status = -1;
        ASSERT_EQ(run(page->data, &out, &ni, nullptr, &status), 0);
        EXPECT_EQ(status, 0);
        ASSERT_EQ(+ni.OutImage.ImageWidth, uint32_t(page->cols));
        ASSERT_EQ(+ni.OutImage.ImageHeight, uint32_t(page->rows));
        const cv::Mat got(page->rows, page->cols, page->type(), out);
        /* The lid far from any document takes the fill; the documents stay. */
        if (page->channels() == 1) {
            EXPECT_EQ(got.at<uint8_t>(5, 5), 255);
            EXPECT_EQ(got.at<uint8_t>(1150, 100), 255);
        } else {
            EXPECT_EQ(got.at<cv::Vec3b>(5, 5), cv::Vec3b(10, 20, 30));
        }
        const cv::Rect inside(350, 330, 200, 140);
        EXPECT_EQ(cv::norm(got(inside), (*page)(inside), cv::NORM_INF), 0);
        ExpectSameDocuments({got.clone()}, EngineDocuments(*page, ni, 1), "switch");
        free_(out);
    }
    struct Case {
        const char* what;
        bool nullPage;
        uint8_t scanMode, bits, background;
        long result, status;
    };
    const Case cases[] = {{"no page", true, 2, 8, 0, -4007, -1018},
                          {"black and white", false, 1, 1, 0, -4003, -1006},
                          {"32-bit", false, 8, 32, 0, -4003, -1008},
                          {"white lid", false, 2, 8, 200, -4002, -1007},
                          {"lid 128", false, 2, 8, 128, -4002, -1007}};
    for (const Case& c : cases) {
        NIDATA ni = FlatbedRecord(gray);
        ni.InImage.ScanMode = c.scanMode;
        ni.InImage.BitsPerPixel = c.bits;
        ni.InImage.BackgroundColor = c.background;
        uint8_t* out = nullptr;
        long status = 0;
        EXPECT_EQ(run(c.nullPage ? nullptr : gray.data, &out, &ni, nullptr, &status), c.result) << c.what;
        EXPECT_EQ(status, c.status) << c.what;
        EXPECT_EQ(out, nullptr) << c.what;
    }
}

/* The band-list export on a flatbed page finds what the plain one finds. */
TEST_F(FlatbedCrop, DetectAngleOnABandListGivesThePlainRecords) {
    const cv::Mat page = mcdtest::FlatbedPage(2550, 2100, kThree, 3);
    auto detect = lib_.Get<DetectFn>("DeskewCropOnlyDetectAngle");
    auto detectMb = lib_.Get<DetectMbFn>("DeskewCropOnlyDetectAngle_MB");
    DETECTANGLEINFO plain[4] = {}, banded[4] = {};
    DETECTANGLEINFO *p = plain, *q = banded;
    long capacity = 4, status = 0, statusMb = 0;
    NIDATA ni = FlatbedRecord(page);
    ASSERT_EQ(detect(page.data, &p, &ni, &capacity, &status), 0);
    MULTIBANDIMAGE bands[3] = {};
    const int lines[3] = {800, 500, 800};
    for (int k = 0, row = 0; k < 3; row += lines[k++]) bands[k].pBand = page.data + size_t(row) * page.step, bands[k].dwLines = uint32_t(lines[k]);
    ASSERT_EQ(detectMb(3, bands, &q, &ni, &capacity, &statusMb), 0);
    ASSERT_EQ(status, 3);
    ASSERT_EQ(statusMb, 3);
    EXPECT_EQ(memcmp(plain, banded, sizeof plain), 0);
}

/* The sheet feeder: the strip-wise engine measures the page's one document;
 * the record holds its deskewed size, its origin and the skew negated, in
 * 1/128 degree. */
TEST_F(FlatbedCrop, DetectAngleOnTheSheetFeederGivesOneRecord) {
    scangen::PageSpec spec;
    spec.dpi = 200, spec.channels = 1, spec.angle = -2.7, spec.docWidth = 5.0, spec.docHeight = 7.0;
    spec.scanWidth = 6.6, spec.scanHeight = 8.6, spec.centreX = 3.3, spec.centreY = 4.3;
    const scangen::Page page = scangen::Render(spec);
    auto detect = lib_.Get<DetectFn>("DeskewCropOnlyDetectAngle");
    auto detectMb = lib_.Get<DetectMbFn>("DeskewCropOnlyDetectAngle_MB");
    NIDATA base{};
    base.InImage.ScanType = 1;
    base.InImage.ScanMode = 2;
    base.InImage.BitsPerPixel = 8;
    base.InImage.SamplePerPixel = 1;
    base.InImage.Pixel = uint32_t(page.width);
    base.InImage.Line = uint32_t(page.height);
    base.InImage.BytesPerLine = uint32_t(page.stride);
    base.InImage.XRes = base.InImage.YRes = 200;
    base.InImage.BackgroundColor = 128;
    base.OutImage.AutoCrop = 0x10;
    const auto run = [&](bool banded, NIDATA ni, DETECTANGLEINFO* out, long* status) {
        DETECTANGLEINFO* p = out;
        long capacity = 1;
        MULTIBANDIMAGE bands[2] = {};
        const int first = page.height / 3;
        bands[0].pBand = const_cast<uint8_t*>(page.pixels.data()), bands[0].dwLines = uint32_t(first);
        bands[1].pBand = const_cast<uint8_t*>(page.pixels.data()) + size_t(first) * page.stride;
        bands[1].dwLines = uint32_t(page.height - first);
        return banded ? detectMb(2, bands, &p, &ni, &capacity, status)
                      : detect(page.pixels.data(), &p, &ni, &capacity, status);
    };
    DETECTANGLEINFO r{}, mb{}, margin{};
    long status = 0;
    ASSERT_EQ(run(false, base, &r, &status), 0);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(r.index, 0);
    EXPECT_NEAR(r.width, page.truth.expectedWidth, 0.03 * 200);
    EXPECT_NEAR(r.height, page.truth.expectedHeight, 0.05 * 200);
    EXPECT_NEAR(r.x, page.truth.corners[0].x, 0.05 * 200);
    EXPECT_NEAR(r.y, page.truth.corners[0].y, 0.05 * 200);
    EXPECT_NEAR(r.angle, 2.7 * 128, 0.2 * 128);
    /* The band list gives the same record. */
    ASSERT_EQ(run(true, base, &mb, &status), 0);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(memcmp(&r, &mb, sizeof r), 0);
    /* A crop adjustment of 20 lines at 200 dpi is 30 at 300 dpi: the origin
     * moves up and the height grows by that; the band list takes none. */
    NIDATA adjusted = base;
    adjusted.OutImage.AdjCrop.Top = 20;
    ASSERT_EQ(run(false, adjusted, &margin, &status), 0);
    EXPECT_EQ(margin.y, r.y - 30);
    EXPECT_EQ(margin.height, r.height + 30);
    EXPECT_EQ(margin.x, r.x);
    ASSERT_EQ(run(true, adjusted, &mb, &status), 0);
    EXPECT_EQ(memcmp(&r, &mb, sizeof r), 0);
    /* Each scanner reads its own settings: the second scanner's extra
     * margin applies to it although the first one has none. */
    vexo_test::WriteFile(dir_.file("Imvara.ini"), "[ScanB]\nExtraAdjCrop_Top=12\n");
    NIDATA first = base, second = base;
    memcpy(first.Model, "ScanA", 5);
    memcpy(second.Model, "ScanB", 5);
    ASSERT_EQ(run(false, first, &margin, &status), 0);
    EXPECT_EQ(margin.y, r.y);
    ASSERT_EQ(run(false, second, &margin, &status), 0);
    EXPECT_EQ(margin.y, r.y - 12);
    EXPECT_EQ(margin.height, r.height + 12);
    /* The band list's window must start inside the page. */
    NIDATA outside = base;
    outside.InImage.x = uint16_t(page.width);
    EXPECT_EQ(run(true, outside, &mb, &status), -4003);
    EXPECT_EQ(status, -1007);
}
