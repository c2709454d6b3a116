/* The live preview: fitting, zoom, pan, the outline overlay and the user's
 * rectangle in frame pixels. */
#include "QtApp.h"
#include "VideoShowLabel.h"

#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QSignalSpy>

// Drives the preview label without showing it, with synthetic mouse events sent straight to it,
// and reads its private geometry.
class VideoShowLabelTestAccess {
public:
    VideoShowLabelTestAccess() {
        // The size comes first and ResetPos after it, so the position starts from 640 x 480 and
        // not from the widget's default size.
        label.resize(640, 480);
        label.ResetPos();
    }
    // grab() runs the paint event at once, even for a hidden widget. The tests paint before they
    // look at the picture or at the corners sent.
    QImage Paint() { return label.grab().toImage(); }
    void Mouse(QEvent::Type type, QPointF at, Qt::MouseButtons buttons) {
        // In Qt a move names no button of its own and only reports those held down, while press
        // and release name the left one. The held buttons are those after the event, so a release
        // passes none.
        QMouseEvent event(type, at, type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(&label, &event);
    }
    void Drag(QPointF from, QPointF to) {
        Mouse(QEvent::MouseButtonPress, from, Qt::LeftButton);
        Mouse(QEvent::MouseMove, to, Qt::LeftButton);
        Mouse(QEvent::MouseButtonRelease, to, Qt::NoButton);
    }
    /* Draws the outline of a frame-pixel square around the point. */
    void Square(QPointF c, double half) {
        label.ReceiveHullPoints(c + QPointF(-half, -half), c + QPointF(half, -half), c + QPointF(half, half),
                                c + QPointF(-half, half));
    }
    // A range and not an exact colour, so smoothed line edges still count as green.
    static bool Green(QRgb p) { return qGreen(p) > 200 && qRed(p) < 100 && qBlue(p) < 100; }

    VideoShowLabel label;
    int StartX() const { return label.startX; }
    int StartY() const { return label.startY; }
    int RealWidth() const { return label.realWidth; }
    int RealHeight() const { return label.realHeight; }
    float Scale() const { return label.mouseScaled; }
    QPointF Offset() const { return label.centerDragOffset; }
    const QPointF* UserCorners() const { return label.manulHullPoints; }
};
using Preview = VideoShowLabelTestAccess;

namespace {

QImage Frame(int width, int height) {
    QImage image(width, height, QImage::Format_RGB888);
    image.fill(QColor(90, 90, 90));
    return image;
}

class LivePreview : public ::testing::Test {
protected:
    void SetUp() override { vexo_test::EnsureQtApp(); }
};

}  // namespace

// The width decides the scale: 640 / 1920 is one third, so the height becomes 360 and (480 - 360)
// / 2 = 60 pixels remain above and below. The half side of 30 frame pixels shrinks to 10. The
// centre is checked to show that the outline is not filled.
TEST_F(LivePreview, FitsAWideFrameAndDrawsTheOutlineInLabelPixels) {
    Preview p;
    p.label.ShowVideo(Frame(1920, 1080));
    p.Square(QPointF(960, 540), 30);
    const QImage shot = p.Paint();
    EXPECT_EQ(p.StartX(), 0);
    EXPECT_EQ(p.StartY(), 60);
    EXPECT_EQ(p.RealWidth(), 640);
    EXPECT_EQ(p.RealHeight(), 360);
    /* Frame pixel (960, 540) lies at the label's centre; the square's sides
     * are 10 label pixels from it. */
    EXPECT_TRUE(Preview::Green(shot.pixel(330, 240)));
    EXPECT_TRUE(Preview::Green(shot.pixel(320, 230)));
    EXPECT_FALSE(Preview::Green(shot.pixel(320, 240)));
}

TEST_F(LivePreview, WholeFrameModeSendsTheDraggedRectangleWithoutOutline) {
    Preview p;
    p.label.cutType = 1;
    // A frame of the label's own size gives a scale of 1 without margins, so mouse positions and
    // frame pixels are the same numbers.
    p.label.ShowVideo(Frame(640, 480));
    p.Square(QPointF(320, 240), 30);
    QSignalSpy sent(&p.label, &VideoShowLabel::sendManualHullPoint);
    p.Drag(QPointF(100, 50), QPointF(400, 300));
    const QPointF expected[] = {{100, 50}, {400, 50}, {400, 300}, {100, 300}};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(p.UserCorners()[i], expected[i]);
    const QImage shot = p.Paint();
    ASSERT_FALSE(sent.isEmpty());
    for (int i = 0; i < 4; ++i) EXPECT_EQ(sent.last().at(i).toPointF(), expected[i]);  // frame = label pixels
    // The right side of the square would run through x = 320 + 30 = 350 if the outline were drawn
    // in this mode.
    EXPECT_FALSE(Preview::Green(shot.pixel(350, 240)));
    // A rectangle drawn on the unturned frame has no meaning after a turn. It falls back to zeros,
    // which the manager reads as the whole frame.
    p.label.Rotate(1);
    p.Paint();
    for (int i = 0; i < 4; ++i) EXPECT_EQ(sent.last().at(i).toPointF(), QPointF(0, 0));
}

// From 1 to 5 in steps of 0.1 takes 40 calls, so the last five of the 45 meet the limit. 39 steps
// back give 1.1, and the final one must land on exactly 1 despite the rounding errors that the
// float has gathered.
TEST_F(LivePreview, ZoomRunsFromOneToFiveAndBack) {
    Preview p;
    for (int i = 0; i < 45; ++i) p.label.Zoom(0);
    EXPECT_NEAR(p.Scale(), 5.0f, 1e-5);
    EXPECT_LE(p.Scale(), 5.0f);
    for (int i = 0; i < 39; ++i) p.label.Zoom(1);
    EXPECT_NEAR(p.Scale(), 1.1f, 1e-4);
    p.label.Zoom(1);
    EXPECT_EQ(p.Scale(), 1.0f);
}

// At a scale of 1 the frame has nothing hidden to move into view, so the drag leaves the offset
// alone. Two steps later, at 1.2, the same drag to the right and down gives a positive offset;
// only its sign is checked.
TEST_F(LivePreview, DraggingPansOnlyWhenZoomed) {
    Preview p;
    p.label.ShowVideo(Frame(640, 480));
    p.Drag(QPointF(100, 100), QPointF(300, 200));
    EXPECT_EQ(p.Offset(), QPointF(0, 0));
    p.label.Zoom(0);
    p.label.Zoom(0);
    p.Drag(QPointF(100, 100), QPointF(300, 200));
    EXPECT_GT(p.Offset().x(), 0);
    EXPECT_GT(p.Offset().y(), 0);
}

TEST_F(LivePreview, BeforeTheFirstFrameNothingIsDrawnOrCut) {
    Preview p;
    p.label.cutType = 1;
    QSignalSpy sent(&p.label, &VideoShowLabel::sendManualHullPoint);
    p.Drag(QPointF(100, 50), QPointF(400, 300));
    p.Paint();
    ASSERT_FALSE(sent.isEmpty());
    // Without a frame there is no size to map the mouse positions with. Corners 0 and 3 are the
    // two ends of the left side, so when they coincide the rectangle has no height.
    EXPECT_EQ(sent.last().at(0).toPointF(), sent.last().at(3).toPointF());  // no usable rectangle
}
