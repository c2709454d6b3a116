/* Capture processing: straightening and tightening of the document, the
 * user's rectangle, colour modes, saved files and the series-capture rule. */
#include "CameraEmu.h"
#include "FrameRun.h"
#include "QtApp.h"
#include "Scene.h"
#include "majorV4L2.h"
#include "videoDeviceOperate.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

// Gives the tests a way into the manager's private state without a camera or a frame thread. The
// slots are called by name with Qt::DirectConnection, so they run on the caller's thread and have
// finished when the helper returns. The type names in Q_ARG are matched as text against the slot's
// signature, which is why Mat, RotatedRect and Point2f stand there without the cv prefix.
class videoDeviceOperateTestAccess {
public:
    // Centre and angle are copied from the rectangle, so the four fields agree as they would for
    // one frame.
    static void Region(videoDeviceOperate& m, const cv::Mat& region, const cv::RotatedRect& rect) {
        m.roiMat = region;
        m.minRect = rect;
        m.center = rect.center;
        m.angle = rect.angle;
    }
    // Makes the manager believe a camera is running although no device is open. videoIsRun is a
    // global, so this also changes what the V4L2 layer sees, beyond this one manager.
    static void Running(videoDeviceOperate& m) {
        m.currentRunIndex = 0;
        videoIsRun = 1;
    }
    static cv::Mat Produce(videoDeviceOperate& m) { return m.produceROIMat(); }
    static void Frame(videoDeviceOperate& m, float angle, cv::Point2f centre) {
        QMetaObject::invokeMethod(&m, "reciveROIMat", Qt::DirectConnection, Q_ARG(Mat, cv::Mat()),
                                  Q_ARG(RotatedRect, cv::RotatedRect()), Q_ARG(Point2f, centre), Q_ARG(float, angle));
    }
    static void Arm(videoDeviceOperate& m, bool on) {
        QMetaObject::invokeMethod(&m, "SetSerCapCheck", Qt::DirectConnection, Q_ARG(bool, on));
    }
    // Takes two opposite corners and derives the other two: a (100, 50) and c (400, 300) give
    // (100, 50), (400, 50), (400, 300), (100, 300). When c lies above and to the left of a, the
    // corners arrive in reverse order, and the manager has to sort them out.
    static void Rectangle(videoDeviceOperate& m, QPointF a, QPointF c) {
        QMetaObject::invokeMethod(&m, "reciveManulHullPoints", Qt::DirectConnection, Q_ARG(QPointF, a),
                                  Q_ARG(QPointF, QPointF(c.x(), a.y())), Q_ARG(QPointF, c),
                                  Q_ARG(QPointF, QPointF(a.x(), c.y())));
    }
};
using Access = videoDeviceOperateTestAccess;

namespace {

class CameraCapture : public ::testing::Test {
protected:
    // The application object has to exist before the tests use widgets, processes or event
    // delivery. The OpenCV types must be registered with Qt before a signal carrying them can be
    // queued from the frame thread.
    void SetUp() override {
        vexo_test::EnsureQtApp();
        RegisterCameraMetaTypes();
    }
};

// A picture with one channel is returned as it is and shares its pixels with the argument; the
// other cases allocate a new one.
cv::Mat Gray(const cv::Mat& image) {
    if (image.channels() == 1) return image;
    cv::Mat gray;
    cv::cvtColor(image, gray, image.channels() == 4 ? cv::COLOR_BGRA2GRAY : cv::COLOR_BGR2GRAY);
    return gray;
}

// Average brightness of a part of the picture given in fractions of its size, so the same limits
// serve a sheet of whatever size. For 200 columns, x0 = 0.2 and x1 = 0.8 give a start at column 40
// and a width of 120. Start and size are both rounded down, so a range within 0 to 1 stays inside
// the picture.
double Mean(const cv::Mat& gray, double x0, double y0, double x1, double y1) {
    const cv::Rect r(static_cast<int>(x0 * gray.cols), static_cast<int>(y0 * gray.rows),
                     static_cast<int>((x1 - x0) * gray.cols), static_cast<int>((y1 - y0) * gray.rows));
    return cv::mean(gray(r))[0];
}

/* An upright, tightly cut sheet: its size, paper in every corner of the
 * picture (a tilted or loose cut shows the desk there), the title bar on top
 * and the block at the top left. */
void ExpectUprightSheet(const cv::Mat& saved, cv::Size sheet) {
    // An ASSERT leaves only this helper, so the measurements below are not tried on an empty
    // picture.
    ASSERT_FALSE(saved.empty());
    EXPECT_NEAR(saved.cols, sheet.width, sheet.width * 0.03);
    EXPECT_NEAR(saved.rows, sheet.height, sheet.height * 0.03);
    const cv::Mat gray = Gray(saved);
    const double c = 0.03;
    EXPECT_GT(Mean(gray, 0, 0, c, c), 150);
    EXPECT_GT(Mean(gray, 1 - c, 0, 1, c), 150);
    EXPECT_GT(Mean(gray, 0, 1 - c, c, 1), 150);
    EXPECT_GT(Mean(gray, 1 - c, 1 - c, 1, 1), 150);
    // Size and bright corners alone would also accept a sheet turned by half or mirrored. A half
    // turn would bring the title bar, at 9.5 to 13 percent of the height, into the foot that must
    // be blank, and a mirrored sheet would have its block on the right.
    EXPECT_LT(Mean(gray, 0.2, 0.095, 0.8, 0.13), 110);  // title bar
    EXPECT_GT(Mean(gray, 0.2, 0.8, 0.8, 0.95), 180);    // blank foot
    EXPECT_LT(Mean(gray, 0.1, 0.2, 0.18, 0.25), 110);   // block at the top left
    EXPECT_GT(Mean(gray, 0.82, 0.2, 0.9, 0.25), 150);   // and not at the top right
}

}  // namespace

// Runs the whole chain: emulated camera, frame thread, the manager's region, capture, and the file
// read back from disk.
TEST_F(CameraCapture, SavesTheTurnedSheetUprightAndTightInEveryColourMode) {
    vexo_test::EmulatedCameras cameras(vexo_test::kMainHead);
    videoDeviceOperate manager;
    // Mode 0 cuts out the document that was found. The tests of the user's rectangle leave the
    // mode at its initial value instead.
    manager.ChangeCutMode(0);
    const cv::Size sheet = vexo_camera_emu::SheetSize(cv::Size(1920, 1080));
    for (double angle : {0.0, 10.0, -20.0, 35.0}) {
        SCOPED_TRACE(testing::Message() << "angle " << angle);
        // The angle is put into the environment before the camera starts, and the stream is
        // stopped at the end of each round, so the frames of one angle do not run into the next.
        setenv("VEXO_CAMERA_EMU_ANGLE", std::to_string(angle).c_str(), 1);
        ASSERT_EQ(manager.StartRunMain(), 1);
        {
            // The block ends the frame thread before anything is captured. The manager keeps the
            // last region it received, so the three colour modes below work on the same picture,
            // while the camera itself still counts as running.
            vexo_test::FrameRun run(&manager, true);
            ASSERT_TRUE(run.WaitRegions(1));
        }
        const std::string base = cameras.file("angle" + std::to_string(static_cast<int>(angle)));
        for (int colorType : {0, 1, 2}) {
            SCOPED_TRACE(testing::Message() << "colour type " << colorType);
            manager.colorType = colorType;
            const std::string file = base + "-" + std::to_string(colorType) + ".png";
            ASSERT_EQ(manager.CaptureFile(QString::fromStdString(file)), 1);
            // IMREAD_UNCHANGED keeps the number of channels as stored. The default flag would turn
            // a grey file into three equal planes and hide how it was written.
            const cv::Mat saved = cv::imread(file, cv::IMREAD_UNCHANGED);
            ExpectUprightSheet(saved, sheet);
            std::vector<cv::Mat> planes;
            cv::split(saved, planes);
            if (colorType == 0) {
                // The sum of the differences between the first and the third plane, divided by the
                // pixel count, is their average distance; above 2 levels the picture still has
                // colour.
                EXPECT_GT(cv::norm(planes[0], planes[2], cv::NORM_L1) / saved.total(), 2.0);  // colour kept
            } else {
                // Grey means that the colour planes agree pixel for pixel, hence the largest
                // difference and not the average. The limit of 3 leaves out an alpha plane, and a
                // file with one channel has nothing to compare.
                for (size_t p = 1; p < planes.size() && p < 3; ++p) EXPECT_EQ(cv::norm(planes[0], planes[p], cv::NORM_INF), 0);
            }
            if (colorType == 2) {
                // Marks values strictly between black and white. This works because PNG is
                // lossless; a JPEG would bring in values in between.
                cv::Mat middle = (planes[0] > 0) & (planes[0] < 255);
                EXPECT_EQ(cv::countNonZero(middle), 0);
            }
        }
        ASSERT_EQ(manager.StopRunVideo(), 1);
    }
}

// The rectangle's size only decides the turn. Both cases expect a picture of the same sheet size
// although their rectangles differ, so the final cut has to come from the turned picture and not
// from the rectangle.
TEST_F(CameraCapture, TurnsByTheRectanglesShortSideAngle) {
    /* A rectangle taller than wide at -80 degrees is turned by 10, one wider
     * than tall at -30 by -30: the region drawn turned by that much comes out
     * upright. */
    struct Case {
        cv::Size2f size;
        float angle;
        double turn;
    };
    for (const Case& c : {Case{{300, 500}, -80.f, 10.0}, Case{{500, 300}, -30.f, -30.0}}) {
        SCOPED_TRACE(c.angle);
        vexo_test::EmulatedCameras cameras("");
        videoDeviceOperate manager;
        manager.ChangeCutMode(0);
        Access::Running(manager);
        vexo_camera_emu::SceneSpec scene;
        scene.angle = -c.turn;  // the picture is turned back by the rectangle's angle
        const cv::Mat frame = vexo_camera_emu::RenderScene(cv::Size(1920, 1080), scene);
        // The centre is that of the 1920 x 1080 frame, where the sheet lies, so turning about it
        // keeps the sheet in place.
        const cv::RotatedRect rect(cv::Point2f(960, 540), c.size, c.angle);
        Access::Region(manager, frame, rect);
        const cv::Mat picture = Access::Produce(manager);
        ExpectUprightSheet(picture, vexo_camera_emu::SheetSize(cv::Size(1920, 1080)));
    }
}

TEST_F(CameraCapture, WholeFrameCutsTheUsersRectangleClippedAndOrdered) {
    vexo_test::EmulatedCameras cameras("");
    videoDeviceOperate manager;
    Access::Running(manager);
    const cv::Mat frame(480, 640, CV_8UC3, cv::Scalar(10, 20, 30));
    Access::Region(manager, frame, cv::RotatedRect());
    struct Case {
        QPointF a, c;
        cv::Size size;
    };
    // The last case runs from (600, 400) to (900, 700); of that only columns 600 to 640 and rows
    // 400 to 480 lie in the frame, which leaves 40 x 80. Four corners at (0, 0) stand for no
    // rectangle and must not be taken for an empty cut.
    const Case cases[] = {
        {{0, 0}, {0, 0}, {640, 480}},        // no rectangle: the whole frame
        {{100, 50}, {400, 300}, {300, 250}},
        {{400, 300}, {100, 50}, {300, 250}},  // dragged up and to the left
        {{600, 400}, {900, 700}, {40, 80}},   // reaching out of the frame
    };
    for (const Case& c : cases) {
        Access::Rectangle(manager, c.a, c.c);
        const cv::Mat picture = Access::Produce(manager);
        EXPECT_EQ(picture.size(), c.size) << c.a.x() << "," << c.a.y();
    }
    // Clipping leaves nothing here. That is reported as -2 and must not fall back to the whole
    // frame as the all-zero rectangle does.
    Access::Rectangle(manager, {700, 500}, {800, 600});  // wholly outside
    EXPECT_EQ(manager.CaptureFile(QString::fromStdString(cameras.file("none.png"))), -2);
    EXPECT_FALSE(vexo_test::FileExists(cameras.file("none.png")));
}

// The steps build on one another: first no camera, then a camera without a region, then a region.
// The 0 of the first two means there was nothing to capture, -3 that the picture could not be
// written, and 1 that it was saved.
TEST_F(CameraCapture, ReportsWhatCouldNotBeCapturedOrSaved) {
    vexo_test::EmulatedCameras cameras("");
    videoDeviceOperate manager;
    EXPECT_EQ(manager.CaptureFile(QString::fromStdString(cameras.file("a.png"))), 0);  // no camera
    Access::Running(manager);
    EXPECT_EQ(manager.CaptureFile(QString::fromStdString(cameras.file("a.png"))), 0);  // no region yet
    Access::Region(manager, cv::Mat(48, 64, CV_8UC3, cv::Scalar(200, 200, 200)), cv::RotatedRect());
    // The folder "missing" does not exist, so writing fails. The capture right after it succeeds,
    // which shows that a failed save leaves the region usable.
    EXPECT_EQ(manager.CaptureFile(QString::fromStdString(cameras.file("missing/a.png"))), -3);
    EXPECT_EQ(manager.CaptureFile(QString::fromStdString(cameras.file("a.png"))), 1);
    // b.png was not written at any point, so this is the answer for a file that cannot be read.
    EXPECT_EQ(manager.ImageToBase64(QString::fromStdString(cameras.file("b.png"))), QString("-1"));
    const QByteArray jpeg = QByteArray::fromBase64(manager.ImageToBase64(QString::fromStdString(cameras.file("a.png"))).toLatin1());
    // The bytes FF D8 open a JPEG stream. The source is a PNG, so the text holds a newly encoded
    // picture and not the file's own bytes.
    EXPECT_TRUE(jpeg.startsWith("\xff\xd8"));
    EXPECT_TRUE(QByteArray::fromBase64(manager.CaptureBase64().toLatin1()).startsWith("\xff\xd8"));
    vexo_test::WriteFile(cameras.file("notes.txt"), "text");
    const QString pdf = QString::fromStdString(cameras.file("c.pdf"));
    // Paths are joined by a bar. One missing file in the list fails the whole call with -2, even
    // though a.png is good; a file that exists but holds no picture gives -3. Neither may leave a
    // PDF behind.
    EXPECT_EQ(manager.Images2PDF(QString::fromStdString(cameras.file("a.png|") + cameras.file("b.png")), pdf), -2);
    EXPECT_EQ(manager.Images2PDF(QString::fromStdString(cameras.file("notes.txt")), pdf), -3);
    EXPECT_FALSE(vexo_test::FileExists(cameras.file("c.pdf")));
}

TEST_F(CameraCapture, WritesAPdfPageAPictureAtItsPixelSizeAndNoOtherFile) {
    vexo_test::EmulatedCameras cameras("");
    videoDeviceOperate manager;
    const QString dir = QString::fromStdString(cameras.root());
    // The pixels are left unset, since the test looks only at page sizes.
    ASSERT_TRUE(QImage(200, 100, QImage::Format_RGB888).save(dir + "/wide.png"));
    // The upper-case ending checks that pictures are accepted whatever the case of their suffix;
    // the format is named so that the content is JPEG in any event.
    ASSERT_TRUE(QImage(120, 160, QImage::Format_RGB888).save(dir + "/tall.JPG", "jpg"));
    // A file of the user's in the output folder, under the name a scratch pass would take.
    ASSERT_TRUE(QDir().mkdir(dir + "/out"));
    vexo_test::WriteFile(cameras.file("out/temp.pdf"), "mine");
    // A plain file under the name where the next call needs a folder, so creating that folder has
    // to fail.
    vexo_test::WriteFile(cameras.file("plain"), "");
    const QString pictures = dir + "/wide.png|" + dir + "/tall.JPG";
    EXPECT_EQ(manager.Images2PDF(pictures, dir + "/plain/doc.pdf"), -1);  // the folder cannot be made
    EXPECT_EQ(manager.Images2PDF(pictures, dir + "/new/doc.pdf"), 1);    // the folder is made
    ASSERT_EQ(manager.Images2PDF(pictures, dir + "/out/doc.pdf"), 1);

    QProcess info;
    // With a page range pdfinfo prints a numbered size line for each page, which the patterns
    // below rely on. If the program cannot be started, waitForFinished returns false and the test
    // stops there.
    info.start("pdfinfo", {"-f", "1", "-l", "2", dir + "/out/doc.pdf"});
    ASSERT_TRUE(info.waitForFinished(60000));
    const QString text = QString::fromUtf8(info.readAllStandardOutput());
    EXPECT_TRUE(text.contains(QRegularExpression("Pages: +2\\n"))) << text.toStdString();
    // One pixel becomes one point, so the picture of 200 x 100 pixels fills a page of 200 x 100
    // points.
    EXPECT_TRUE(text.contains(QRegularExpression("Page +1 size: +200 x 100 pts"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QRegularExpression("Page +2 size: +120 x 160 pts"))) << text.toStdString();
    // The exact listing catches a scratch file left behind, and the content check after it catches
    // one written over the user's temp.pdf.
    EXPECT_EQ(QDir(dir + "/out").entryList(QDir::Files, QDir::Name), QStringList({"doc.pdf", "temp.pdf"}));
    QFile mine(dir + "/out/temp.pdf");
    ASSERT_TRUE(mine.open(QIODevice::ReadOnly));
    EXPECT_EQ(mine.readAll(), "mine");
}

// A page is asked for after five frames that each stay within a degree of the one before. After
// that it must move or be lifted before the next request; holding still is not enough, even when
// the series is armed again.
TEST_F(CameraCapture, SeriesRuleAsksOncePerSteadyPage) {
    /* Each step: a frame's angle (blank: angle 0 at centre (0, 0)) and the
     * pictures asked for so far. The window's slot re-arms after a picture. */
    struct Step {
        float angle;
        bool blank;
        int pictures;
    };
    // The first frame has nothing to compare with, so steps 1 to 5 are the five steady ones and
    // step 5 asks. The change of 0.3 degrees does not restart the count. The change from -20 to
    // -21 does, and it also permits a new picture without a blank frame in between.
    const Step steps[] = {
        {-10.f, false, 0}, {-10.f, false, 0}, {-10.3f, false, 0},  // the first frame counts as a move
        {-10.f, false, 0}, {-10.f, false, 0}, {-10.f, false, 1},   // the fifth steady frame
        {-10.f, false, 1}, {-10.f, false, 1}, {-10.f, false, 1}, {-10.f, false, 1}, {-10.f, false, 1},
        {0.f, true, 1},    {0.f, true, 1},    {0.f, true, 1},      // the page is lifted
        {-20.f, false, 1}, {-20.f, false, 1}, {-20.f, false, 1}, {-20.f, false, 1}, {-20.f, false, 1},
        {-20.f, false, 2},                                          // the next page
        {-21.f, false, 2},                                          // moved by exactly one degree
        {-21.f, false, 2}, {-21.f, false, 2}, {-21.f, false, 2}, {-21.f, false, 2}, {-21.f, false, 3},
    };
    vexo_test::EmulatedCameras cameras("");
    videoDeviceOperate manager;
    int pictures = 0;
    // The lambda runs inside the emission, while the manager's slot is still at work. If that slot
    // disarmed the series after emitting, the re-arming here would be lost.
    QObject::connect(&manager, &videoDeviceOperate::CanCapture, [&] {
        ++pictures;
        Access::Arm(manager, true);
    });
    QSignalSpy counts(&manager, &videoDeviceOperate::FrameAdd);
    Access::Arm(manager, true);
    int index = 0;
    for (const Step& s : steps) {
        Access::Frame(manager, s.angle, s.blank ? cv::Point2f(0, 0) : cv::Point2f(100, 80));
        EXPECT_EQ(pictures, s.pictures) << "step " << index;
        ++index;
    }
    // Index 4 is the fifth count sent. It reads 5 because counting begins with the first steady
    // frame; a 0 sent for the opening move would shift it to 4.
    EXPECT_EQ(counts.at(4).at(0).toInt(), 5);
}

TEST_F(CameraCapture, SeriesStaysOffWhenNotRearmed) {
    vexo_test::EmulatedCameras cameras("");
    videoDeviceOperate manager;
    QSignalSpy asks(&manager, &videoDeviceOperate::CanCapture);
    Access::Arm(manager, true);
    // The first frame is a move and the next five are steady, so the request comes with the sixth;
    // the other six must stay silent.
    for (int i = 0; i < 12; ++i) Access::Frame(manager, -10.f, cv::Point2f(5, 5));
    EXPECT_EQ(asks.count(), 1);
    Access::Arm(manager, false);
    // A lifted page followed by eight frames at a new angle would be enough for another request if
    // the series were armed.
    for (int i = 0; i < 3; ++i) Access::Frame(manager, 0.f, cv::Point2f(0, 0));
    for (int i = 0; i < 8; ++i) Access::Frame(manager, -30.f, cv::Point2f(5, 5));
    EXPECT_EQ(asks.count(), 1);
}
