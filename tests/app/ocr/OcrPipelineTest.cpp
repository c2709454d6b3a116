// The whole recognition engine with the installed models on A4 pages that the
// test renders itself (tools/ocr-pages/make-pages): one box per line and a
// character error rate below 1 %, also scanned-looking and turned by 180
// degrees; a blank page gives no block.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "OcrLite.h"
#include "PageScore.h"
#include "TempDir.h"

namespace {

using vexo_ocr_pages::CharErrorRate;
using vexo_ocr_pages::Join;
using vexo_ocr_pages::LinesInReadingOrder;
using vexo_ocr_pages::ReadLines;

// GoogleTest builds a new fixture for each test, so every test loads the models and renders the
// pages again and shares no engine state with the others.
class OcrPipeline : public testing::Test {
protected:
    void SetUp() override {
        const std::string models = VEXO_MODELS_DIR;
        // The model paths carry no extension; the engine adds ".onnx" itself. A fatal failure in
        // SetUp keeps the test body from running, so no test uses a half-loaded engine.
        ASSERT_TRUE(ocr.initModels(models + "/dbnet_op", models + "/angle_op", models + "/crnn_lite_op",
                                   models + "/keys.txt"))
            << "the recognition models are missing from " << models << ": run scripts/install-deps";
        ocr.setNumThread(4);
        const std::string command = std::string(VEXO_MAKE_PAGES) + " " + dir.path() + " 200";
        ASSERT_EQ(std::system(command.c_str()), 0);
        truth = ReadLines(dir.file("truth.txt"));
        // The count guards the later comparisons: with an empty truth file, an engine that found
        // nothing would match it.
        ASSERT_EQ(truth.size(), 18u);
    }

    OcrResult Recognise(const cv::Mat& page, int padding = 50) {
        // The last but one argument switches the angle classification on; the padding test passes
        // false there to compare.
        return ocr.detect(page, padding, 1024, 0.6f, 0.3f, 2.0f, true, true);
    }

    // imread returns an empty matrix instead of throwing when the file is missing or unreadable.
    // The flag gives three BGR channels whatever the file holds.
    cv::Mat Page(const char* name) { return cv::imread(dir.file(name), cv::IMREAD_COLOR); }

    // One block per line, read in order with a character error rate below 1 %.
    void ExpectLines(const OcrResult& result, bool turned) {
        const std::vector<std::string> lines = LinesInReadingOrder(result, turned);
        // This check is not fatal, so a wrong number of blocks still gets its error rate computed
        // and printed.
        EXPECT_EQ(lines.size(), truth.size()) << Join(lines);
        const double cer = CharErrorRate(Join(truth), Join(lines));
        EXPECT_LT(cer, 0.01) << Join(lines);
        std::printf("character error rate %.4f, %zu blocks, %.0f ms\n", cer, lines.size(), result.detectTime);
    }

    // Members are destroyed in reverse order, so the directory declared first outlives the engine.
    vexo_test::TempDir dir;
    OcrLite ocr;
    std::vector<std::string> truth;
};

TEST_F(OcrPipeline, CleanPage) {
    const cv::Mat page = Page("clean.png");
    const OcrResult result = Recognise(page);
    ExpectLines(result, false);
    for (const TextBlock& block : result.textBlocks) {
        // Index 1 means upright and 0 turned by 180 degrees, as the turned page below shows.
        EXPECT_EQ(block.angleIndex, 1);
        EXPECT_EQ(block.boxPoint.size(), 4u);
        for (float score : block.charScores) EXPECT_TRUE(score > 0.f && score <= 1.f);
        EXPECT_DOUBLE_EQ(block.blockTime, block.angleTime + block.crnnTime);
    }
    std::string strRes;
    // Every block's text is followed by a newline, the last one included, in the order of
    // textBlocks.
    for (const TextBlock& block : result.textBlocks) strRes += block.text + "\n";
    EXPECT_EQ(result.strRes, strRes);
    // The picture has the size of the page as given, so the padding added for detection is cut off
    // again.
    EXPECT_EQ(result.boxImg.size(), page.size());
    EXPECT_EQ(result.boxImg.type(), CV_8UC3);
    // The outlines are red in the returned BGR picture.
    const cv::Point corner = result.textBlocks[0].boxPoint[0];
    // Five pixels to the right of the top-left corner lies on the box's upper edge. at() takes the
    // row first, hence y before x.
    const cv::Vec3b outline = result.boxImg.at<cv::Vec3b>(corner.y, corner.x + 5);
    EXPECT_EQ(outline, cv::Vec3b(0, 0, 255));
}

TEST_F(OcrPipeline, ScannedLookingPage) { ExpectLines(Recognise(Page("scanned.jpg")), false); }

TEST_F(OcrPipeline, PageTurnedBy180Degrees) {
    const OcrResult result = Recognise(Page("turned.png"));
    ExpectLines(result, true);
    for (const TextBlock& block : result.textBlocks) EXPECT_EQ(block.angleIndex, 0);
}

TEST_F(OcrPipeline, BlankPageGivesNoBlock) {
    const cv::Mat page = Page("blank.png");
    const OcrResult result = Recognise(page);
    EXPECT_TRUE(result.textBlocks.empty());
    EXPECT_TRUE(result.strRes.empty());
    EXPECT_EQ(result.boxImg.size(), page.size());
    // The largest difference over all pixels and channels is zero: without blocks the picture
    // comes back as an unmarked copy of the page, not empty.
    EXPECT_EQ(cv::norm(result.boxImg, page, cv::NORM_INF), 0.0);
}

TEST_F(OcrPipeline, PaddingIsTakenOffTheCoordinatesAndOtherLayouts) {
    // A band of the clean page: fast, and the text stays well inside.
    const cv::Mat band = Page("clean.png")(cv::Rect(0, 150, 1654, 420)).clone();
    const OcrResult padded = Recognise(band, 50);
    const OcrResult plain = Recognise(band, 0);
    ASSERT_FALSE(padded.textBlocks.empty());
    ASSERT_EQ(padded.textBlocks.size(), plain.textBlocks.size());
    for (size_t i = 0; i < padded.textBlocks.size(); ++i) {
        EXPECT_EQ(padded.textBlocks[i].text, plain.textBlocks[i].text);
        // Padding changes the scale used for detection, so boxes may move by a few pixels. Padding
        // that was not subtracted would show as a shift of 50, far beyond the tolerance of 6.
        EXPECT_NEAR(padded.textBlocks[i].boxPoint[0].x, plain.textBlocks[i].boxPoint[0].x, 6);
        EXPECT_NEAR(padded.textBlocks[i].boxPoint[0].y, plain.textBlocks[i].boxPoint[0].y, 6);
    }
    EXPECT_EQ(plain.boxImg.size(), band.size());

    cv::Mat bgra;
    cv::cvtColor(band, bgra, cv::COLOR_BGR2BGRA);
    EXPECT_EQ(Recognise(bgra).strRes, padded.strRes);  // the fourth channel is dropped

    const OcrResult noAngle = ocr.detect(band, 50, 1024, 0.6f, 0.3f, 2.0f, false, true);
    for (const TextBlock& block : noAngle.textBlocks) {
        EXPECT_EQ(block.angleIndex, -1);
        EXPECT_EQ(block.angleScore, 0.f);
        EXPECT_EQ(block.angleTime, 0.0);
    }
    // The band is upright, so leaving out the classification must not change the text.
    EXPECT_EQ(noAngle.strRes, padded.strRes);

    cv::Mat grey;
    cv::cvtColor(band, grey, cv::COLOR_BGR2GRAY);
    EXPECT_TRUE(Recognise(grey).textBlocks.empty());  // refused, not a crash
    EXPECT_TRUE(Recognise(cv::Mat()).textBlocks.empty());
}

// The engine's debug lines go to standard error, the application's log:
// loading, a failed load, the common angle, the result file's name and the
// console logger leave standard output empty for the host program.
TEST_F(OcrPipeline, StandardOutputStaysEmpty) {
    const std::string models = VEXO_MODELS_DIR;
    const std::string noModels = dir.file("none");
    const cv::Mat band = Page("clean.png")(cv::Rect(0, 150, 1654, 420)).clone();
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    {
        // The test uses its own engine because the fixture's was loaded before the capture began.
        // The inner scope destroys both engines before the captured text and the result file are
        // read.
        OcrLite engine;
        EXPECT_TRUE(engine.initModels(models + "/dbnet_op", models + "/angle_op", models + "/crnn_lite_op",
                                      models + "/keys.txt"));
        engine.setNumThread(4);
        engine.initLogger(true, false, false);
        // The directory and name are simply joined, so the directory must end in a slash.
        engine.enableResultTxt((dir.path() + "/").c_str(), "band");
        EXPECT_FALSE(engine.detect(band, 50, 1024, 0.6f, 0.3f, 2.0f, true, true).textBlocks.empty());
        engine.Logger("logged %d\n", 1);
        OcrLite missing;
        // The detector model and the key list are both absent, and both messages are expected
        // below, so loading must go on after the first failure.
        EXPECT_FALSE(missing.initModels(noModels + "/dbnet_op", models + "/angle_op", models + "/crnn_lite_op",
                                        noModels + "/keys.txt"));
    }
    // Text still held in stdio's buffer has to reach the capture before it is read.
    std::fflush(stdout);
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(out, "");
    for (const std::string& line :
         {std::string("total keys size("), "resultTxtPath(" + dir.file("band-result.txt") + ")\n",
          std::string("Set All Angle to mostAngleIndex(1)\n"), std::string("logged 1\n"),
          "DBNet load model(" + noModels + "/dbnet_op.onnx) failed\n", std::string("The keys.txt file was not found\n")})
        EXPECT_NE(err.find(line), std::string::npos) << line << " missing from\n" << err;
    // The file holds only what went through Logger(); the debug lines of detect() stay out of it.
    EXPECT_EQ(vexo_test::ReadFile(dir.file("band-result.txt")), "logged 1\n");
}

}  // namespace
