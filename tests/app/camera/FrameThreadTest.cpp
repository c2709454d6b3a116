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

// Runs the detection on the test's own thread: the frame thread object is created but not started,
// and no camera is needed.
class FrameProduceThreadTestAccess {
public:
    explicit FrameProduceThreadTestAccess(int rotateType = 0) { thread.RotatedVideo(rotateType); }
    // Works on a copy, so the caller's picture stays as it was whatever the detection draws or
    // turns.
    void Detect(const cv::Mat& frame) { thread.produceMat(frame.clone()); }
    const QPointF* Corners() const { return thread.hullsPoints; }
    float Angle() const { return thread.angle; }
    cv::Point2f Center() const { return thread.center; }
    const cv::Mat& Region() const { return thread.roiMat; }
    cv::Mat ToMat(const QImage& image) { return thread.QImageToMat(image); }
    QImage ToImage(cv::Mat& matrix) { return thread.MatToQImage(matrix); }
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
    // The scene and RotatedRect turn in opposite senses, hence the minus: a scene at 10 degrees is
    // a rectangle at -10.
    const cv::RotatedRect rect(cv::Point2f(frame.width / 2.f, frame.height / 2.f),
                               cv::Size2f(static_cast<float>(sheet.width), static_cast<float>(sheet.height)),
                               static_cast<float>(-angle));
    std::vector<cv::Point2f> corners(4);
    rect.points(corners.data());
    return corners;
}

// Distance to the closest true corner, so the tests do not depend on which corner the detection
// lists first.
double Nearest(const QPointF& p, const std::vector<cv::Point2f>& corners) {
    double best = 1e9;
    for (const cv::Point2f& c : corners) best = std::min(best, std::hypot(p.x() - c.x, p.y() - c.y));
    return best;
}

class FrameThread : public ::testing::Test {
protected:
    void SetUp() override { vexo_test::EnsureQtApp(); }
    // The capture layer keeps its state in globals such as videoIsRun. TearDown runs even after a
    // failed ASSERT, so a stream left open does not reach the next test.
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
        // The angle lies from -90 up to but not including 0. An angle of 0 is what the next test
        // expects when no outline was found.
        EXPECT_GE(t.Angle(), -90.f);
        EXPECT_LT(t.Angle(), 0.f);
        const cv::Rect box = cv::boundingRect(truth);
        // The region is the upright box around the turned sheet, larger than the sheet itself.
        // Both of its edges may be off by the tolerance, so its width may be off by twice as much.
        EXPECT_NEAR(t.Region().cols, box.width, 2 * c.tolerance);
        EXPECT_NEAR(t.Region().rows, box.height, 2 * c.tolerance);
        // The centre is measured inside the region, not in the frame, and so lies at half the
        // region's size.
        EXPECT_NEAR(t.Center().x, t.Region().cols / 2.0, c.tolerance);
        EXPECT_NEAR(t.Center().y, t.Region().rows / 2.0, c.tolerance);
    }
}

TEST_F(FrameThread, NothingBrightOrTooSmallGivesNoOutline) {
    const cv::Size frame(1920, 1080);
    SceneSpec desk;
    desk.sheet = false;
    cv::Mat strip = RenderScene(frame, desk);
    // A bright strip of 1920 / 20 = 96 by 600 pixels: bright enough to be found, but too small to
    // pass for a document.
    cv::rectangle(strip, cv::Rect(900, 200, frame.width / 20, 600), cv::Scalar(240, 240, 240), cv::FILLED);
    // The empty matrix stands for a frame that could not be decoded. It must give the same zero
    // result as a bare desk.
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
    // For a height of 1080 the frame's corner (0, 0) goes to (1079, 0) and the point (960, 540) to
    // (539, 960). The corners are compared in the turned frame because that is the one being
    // shown.
    for (const cv::Point2f& c : SheetCorners(frame, 10)) truth.emplace_back(frame.height - 1 - c.y, c.x);
    for (int i = 0; i < 4; ++i) EXPECT_LT(Nearest(t.Corners()[i], truth), 6);
}

TEST_F(FrameThread, StreamsRegionsImagesAndCornersFromTheCamera) {
    vexo_test::EmulatedCameras cameras(std::string(vexo_test::kMainHead) + ",formats=YUYV");
    videoDeviceOperate manager;
    ASSERT_EQ(manager.StartRunMain(), 1);
    // Declared after the manager and so destroyed before it: the thread has ended by the time the
    // manager and the cameras go.
    vexo_test::FrameRun run(&manager, true, 1);
    // Once a second region has arrived, the first frame's picture and corners are there too, in
    // whatever order a frame sends them.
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

// With detection off the region is passed on uncut, and corners at (0, 0) say that there is no
// outline to draw.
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

// A frame without an outline still sends an empty region along with its picture, so the preview
// goes on and the receiver learns that there is no document.
TEST_F(FrameThread, GreyJpegFramesGiveNoOutline) {
    vexo_test::EmulatedCameras cameras(std::string(vexo_test::kMainHead) + ",formats=MJPG,sizes=640x480,gray=1");
    videoDeviceOperate manager;
    ASSERT_EQ(manager.StartRunMain(), 1);
    vexo_test::FrameRun run(&manager, true);
    ASSERT_TRUE(run.WaitRegions(2));
    EXPECT_TRUE(run.sent.regions.last().empty());
    EXPECT_EQ(run.sent.images.size(), run.sent.regions.size());
}

TEST_F(FrameThread, ConvertsBetweenPicturesAndMatricesByFormat) {
    FrameProduceThreadTestAccess t;
    // Pictures to matrices: 24-bit RGB becomes a BGR copy, 32-bit and indexed
    // 8-bit are viewed as they are, other formats give nothing.
    QImage rgb(2, 1, QImage::Format_RGB888);
    rgb.setPixel(0, 0, qRgb(10, 20, 30));
    rgb.setPixel(1, 0, qRgb(40, 50, 60));
    const cv::Mat bgr = t.ToMat(rgb);
    ASSERT_EQ(bgr.type(), CV_8UC3);
    // Matrices are addressed by row and column, pictures by x and y, so at(0, 1) is pixel (1, 0).
    // Its colour 40, 50, 60 is stored as blue 60, green 50, red 40.
    EXPECT_EQ(bgr.at<cv::Vec3b>(0, 1), cv::Vec3b(60, 50, 40));
    EXPECT_EQ(rgb.pixel(0, 0), qRgb(10, 20, 30));  // the picture itself is not changed
    QImage argb(3, 2, QImage::Format_ARGB32);
    argb.fill(qRgba(1, 2, 3, 255));
    const cv::Mat four = t.ToMat(argb);
    ASSERT_EQ(four.type(), CV_8UC4);
    // The matrix points into the picture's own memory, so the picture must outlive it. constBits
    // is used because bits would detach shared data.
    EXPECT_EQ(four.data, argb.constBits());
    // A 32-bit pixel lies in memory as blue, green, red, alpha on a little-endian machine, which
    // is OpenCV's BGRA order; no conversion is needed.
    EXPECT_EQ(four.at<cv::Vec4b>(1, 2), cv::Vec4b(3, 2, 1, 255));
    QImage indexed(4, 3, QImage::Format_Indexed8);
    EXPECT_EQ(t.ToMat(indexed).type(), CV_8UC1);
    EXPECT_TRUE(t.ToMat(QImage(4, 3, QImage::Format_Grayscale8)).empty());

    // Matrices to pictures: BGR to RGB, BGRA as 32-bit, one channel as grey.
    cv::Mat three(1, 1, CV_8UC3, cv::Scalar(30, 20, 10));
    EXPECT_EQ(t.ToImage(three).pixel(0, 0), qRgb(10, 20, 30));
    cv::Mat quad(1, 1, CV_8UC4, cv::Scalar(3, 2, 1, 255));
    EXPECT_EQ(t.ToImage(quad).format(), QImage::Format_ARGB32);
    EXPECT_EQ(t.ToImage(quad).pixel(0, 0), qRgba(1, 2, 3, 255));
    cv::Mat gray(1, 1, CV_8UC1, cv::Scalar(77));
    EXPECT_EQ(t.ToImage(gray).format(), QImage::Format_Grayscale8);
    EXPECT_EQ(t.ToImage(gray).pixel(0, 0), qRgb(77, 77, 77));
    // Sixteen bits per channel have no matching case, and the result is a null picture.
    cv::Mat deep(1, 1, CV_16UC1, cv::Scalar(7));
    EXPECT_TRUE(t.ToImage(deep).isNull());
}

// The camera delivers three frames and then falls silent, so the thread has to notice, shut the
// stream down and end by itself while the manager is still connected.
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
    // The thread's own shutdown and the manager's handling of the stop signal must not both switch
    // the stream off; a second line in the log would show that.
    EXPECT_EQ(cameras.Count("stream off node=0"), 1);
    EXPECT_EQ(cameras.Count("close /dev/video0"), 2);  // the scan's and the stream's
    // Succeeds only if the silent run gave the device back and left no running index or flag
    // behind.
    EXPECT_EQ(manager.StartRunMain(), 1);  // the same camera opens again
}
