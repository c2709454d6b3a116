/* Document-outline detection and the frame loop, on scenes drawn like the
 * emulated camera's and on the emulated camera itself. */
#include "CameraEmu.h"
#include "FrameRun.h"
#include "QtApp.h"
#include "Scene.h"
#include "majorV4L2.h"

#include <gtest/gtest.h>

#include <cmath>
#include <opencv2/imgproc.hpp>

class FrameProduceThreadTestAccess {
public:
    explicit FrameProduceThreadTestAccess(int rotateType = 0) { thread.RotatedVideo(rotateType); }
    void Detect(const cv::Mat& frame) { thread.produceMat(frame.clone()); }
    const QPointF* Corners() const { return thread.hullsPoints; }
    float Angle() const { return thread.angle; }
    cv::Point2f Center() const { return thread.center; }
    const cv::Mat& Region() const { return thread.roiMat; }
    FrameProduceThread thread;
};

namespace {

using vexo_camera_emu::RenderScene;
using vexo_camera_emu::SceneSpec;

SceneSpec Sheet(double angle) {
    SceneSpec scene;
    scene.angle = angle;
    return scene;
}

/* The sheet's corners in the frame, as the scene draws it. */
std::vector<cv::Point2f> SheetCorners(cv::Size frame, double angle) {
    const cv::Size sheet = vexo_camera_emu::SheetSize(frame);
    const cv::RotatedRect rect(cv::Point2f(frame.width / 2.f, frame.height / 2.f),
                               cv::Size2f(static_cast<float>(sheet.width), static_cast<float>(sheet.height)),
                               static_cast<float>(-angle));
    std::vector<cv::Point2f> corners(4);
    rect.points(corners.data());
    return corners;
}

double Nearest(const QPointF& p, const std::vector<cv::Point2f>& corners) {
    double best = 1e9;
    for (const cv::Point2f& c : corners) best = std::min(best, std::hypot(p.x() - c.x, p.y() - c.y));
    return best;
}

class FrameThread : public ::testing::Test {
protected:
    void SetUp() override { vexo_test::EnsureQtApp(); }
    void TearDown() override { vexo_test::StopCapture(); }
};

}  // namespace

TEST_F(FrameThread, FindsTheTurnedSheetAtBothFrameScales) {
    struct Case {
        cv::Size frame;
        double angle;
        double tolerance;  // pixels: the reduction's grid
    };
    for (const Case& c : {Case{{1920, 1080}, 10, 6}, Case{{1920, 1080}, -25, 6}, Case{{5184, 3888}, 15, 20}}) {
        SCOPED_TRACE(testing::Message() << c.frame << " angle " << c.angle);
        FrameProduceThreadTestAccess t;
        t.Detect(RenderScene(c.frame, Sheet(c.angle)));
        const std::vector<cv::Point2f> truth = SheetCorners(c.frame, c.angle);
        for (int i = 0; i < 4; ++i) EXPECT_LT(Nearest(t.Corners()[i], truth), c.tolerance);
        EXPECT_GE(t.Angle(), -90.f);
        EXPECT_LT(t.Angle(), 0.f);
        const cv::Rect box = cv::boundingRect(truth);
        EXPECT_NEAR(t.Region().cols, box.width, 2 * c.tolerance);
        EXPECT_NEAR(t.Region().rows, box.height, 2 * c.tolerance);
        EXPECT_NEAR(t.Center().x, t.Region().cols / 2.0, c.tolerance);
        EXPECT_NEAR(t.Center().y, t.Region().rows / 2.0, c.tolerance);
    }
}

TEST_F(FrameThread, NothingBrightOrTooSmallGivesNoOutline) {
    const cv::Size frame(1920, 1080);
    SceneSpec desk;
    desk.sheet = false;
    cv::Mat strip = RenderScene(frame, desk);
    cv::rectangle(strip, cv::Rect(900, 200, frame.width / 20, 600), cv::Scalar(240, 240, 240), cv::FILLED);
    for (const cv::Mat& image : {RenderScene(frame, desk), strip, cv::Mat()}) {
        FrameProduceThreadTestAccess t;
        t.Detect(image);
        EXPECT_TRUE(t.Region().empty());
        EXPECT_EQ(t.Angle(), 0.f);
        EXPECT_EQ(t.Center(), cv::Point2f(0, 0));
        for (int i = 0; i < 4; ++i) EXPECT_EQ(t.Corners()[i], QPointF(0, 0));
    }
}

TEST_F(FrameThread, TurnedFramesGiveCornersInTheTurnedFrame) {
    FrameProduceThreadTestAccess t(1);
    const cv::Size frame(1920, 1080);
    t.Detect(RenderScene(frame, Sheet(10)));
    /* A quarter turn clockwise maps (x, y) to (H - 1 - y, x). */
    std::vector<cv::Point2f> truth;
    for (const cv::Point2f& c : SheetCorners(frame, 10)) truth.emplace_back(frame.height - 1 - c.y, c.x);
    for (int i = 0; i < 4; ++i) EXPECT_LT(Nearest(t.Corners()[i], truth), 6);
}

TEST_F(FrameThread, StreamsRegionsImagesAndCornersFromTheCamera) {
    vexo_test::EmulatedCameras cameras(std::string(vexo_test::kMainHead) + ",formats=YUYV");
    videoDeviceOperate manager;
    ASSERT_EQ(manager.StartRunMain(), 1);
    vexo_test::FrameRun run(&manager, true, 1);
    ASSERT_TRUE(run.WaitRegions(2));
    const QImage image = run.sent.images.first();
    EXPECT_EQ(image.size(), QSize(1080, 1920));  // turned a quarter
    const cv::Mat region = run.sent.regions.first();
    EXPECT_EQ(region.channels(), 3);
    EXPECT_GT(region.cols, 400);
    for (const QPointF& corner : run.sent.hulls.first()) {
        EXPECT_GT(corner.x(), 0.0);
        EXPECT_LT(corner.x(), 1080.0);
    }
}

TEST_F(FrameThread, WithoutDetectionTheRegionIsTheWholeFrame) {
    vexo_test::EmulatedCameras cameras(std::string(vexo_test::kMainHead) + ",sizes=640x480");
    videoDeviceOperate manager;
    ASSERT_EQ(manager.StartRunMain(), 1);  // MJPG: frames decode to four channels
    vexo_test::FrameRun run(&manager, false);
    ASSERT_TRUE(run.WaitRegions(1));
    const cv::Mat region = run.sent.regions.first();
    EXPECT_EQ(region.cols, 640);
    EXPECT_EQ(region.rows, 480);
    EXPECT_EQ(region.channels(), 4);
    for (const QPointF& corner : run.sent.hulls.first()) EXPECT_EQ(corner, QPointF(0, 0));
}

TEST_F(FrameThread, GreyJpegFramesGiveNoOutline) {
    vexo_test::EmulatedCameras cameras(std::string(vexo_test::kMainHead) + ",formats=MJPG,sizes=640x480,gray=1");
    videoDeviceOperate manager;
    ASSERT_EQ(manager.StartRunMain(), 1);
    vexo_test::FrameRun run(&manager, true);
    ASSERT_TRUE(run.WaitRegions(2));
    EXPECT_TRUE(run.sent.regions.last().empty());
    EXPECT_EQ(run.sent.images.size(), run.sent.regions.size());
}

TEST_F(FrameThread, SilentCameraIsTornDownOnceAndReported) {
    vexo_test::EmulatedCameras cameras(std::string(vexo_test::kMainHead) + ",sizes=640x480",
                                       {{"VEXO_CAMERA_EMU_STOP_AFTER", "3"}});
    videoDeviceOperate manager;
    ASSERT_EQ(manager.StartRunMain(), 1);
    vexo_test::FrameRun run(&manager, true);
    // The frame wait gives up after 10 s; the guard is over ten times that.
    ASSERT_TRUE(run.WaitFinished(120000));
    EXPECT_EQ(run.sent.stops, 1);
    EXPECT_EQ(run.sent.regions.size(), 3);
    EXPECT_EQ(videoIsRun, -1);
    EXPECT_EQ(manager.currentRunIndex, -1);
    EXPECT_EQ(cameras.Count("stream off node=0"), 1);
    EXPECT_EQ(cameras.Count("close /dev/video0"), 2);  // the scan's and the stream's
    EXPECT_EQ(manager.StartRunMain(), 1);  // the same camera opens again
}
