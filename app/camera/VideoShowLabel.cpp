/* The live preview: fitting, zoom, pan, the outline overlay and the user's
 * rectangle. */
#include "VideoShowLabel.h"

#include <QMouseEvent>
#include <QPen>
#include <QWheelEvent>

VideoShowLabel::VideoShowLabel(QWidget* parent) : QLabel(parent) {}

VideoShowLabel::~VideoShowLabel() = default;

// Stores the frame without repainting; ReceiveHullPoints asks for the repaint, so a frame and the
// outline sent after it appear together.
void VideoShowLabel::ShowVideo(QImage image) { FrameImage = image; }

void VideoShowLabel::ReceiveHullPoints(QPointF p0, QPointF p1, QPointF p2, QPointF p3) {
    hullPoints[0] = p0;
    hullPoints[1] = p1;
    hullPoints[2] = p2;
    hullPoints[3] = p3;
    update();
}

// Direction 0 enlarges while the factor is below 4.9, other values shrink it while above 1.1. From
// 1.1 a step out gives 1.0, which also recentres the picture.
void VideoShowLabel::Zoom(int direction) {
    double factor = mouseScaled;
    if (direction == 0) {
        if (factor < 4.9) factor += 0.1;
    } else if (factor > 1.1) {
        factor -= 0.1;
    }
    mouseScaled = static_cast<float>(factor);
    if (mouseScaled < 1.1f) ResetPos();
    update();
}

// The picture itself is turned by the frame thread; here only the rectangle drawn on the old
// orientation is dropped.
void VideoShowLabel::Rotate(int /*type*/) {
    for (QPointF& p : manulHullPoints) p = QPointF(0, 0);
}

void VideoShowLabel::ResetPos() {
    mouseScaled = 1.0f;
    centerDragOffset = QPointF(0, 0);
    centerP = QPointF(0, 0);
    mousePos = QPointF(width() / 2, height() / 2);
    oldCenter = mousePos;
    QImage black(640, 480, QImage::Format_RGB888);
    black.fill(Qt::black);
    setPixmap(QPixmap::fromImage(black));
    update();
}

void VideoShowLabel::paintEvent(QPaintEvent* /*event*/) {
    const int W = width();
    const int H = height();
    // A zero point means not set yet; the first paint knows the label's size.
    if (oldCenter == QPointF(0, 0)) oldCenter = QPointF(W / 2, H / 2);
    tempWidth = FrameImage.width();
    tempHeight = FrameImage.height();
    /* Before the first frame there is nothing to fit: draw nothing and send a
     * rectangle of no size. */
    if (FrameImage.isNull() || tempWidth <= 0 || tempHeight <= 0 || W <= 0 || H <= 0) {
        for (QPointF& p : realManulHullPoints) p = QPointF(0, 0);
        emit sendManualHullPoint(realManulHullPoints[0], realManulHullPoints[1], realManulHullPoints[2],
                                 realManulHullPoints[3]);
        return;
    }
    const float labelRatio = static_cast<float>(W) / static_cast<float>(H);
    const float imageRatio = static_cast<float>(tempWidth) / static_cast<float>(tempHeight);
    // A frame relatively wider than the label fills its width, others its height. A 1920 x 1080
    // frame in an 800 x 600 label becomes 800 x 450 with startY 75.
    if (tempWidth >= static_cast<int>(tempHeight * labelRatio)) {
        realWidth = W;
        realHeight = static_cast<int>(W / imageRatio);
        startX = 0;
        startY = (H - realHeight) / 2;
    } else {
        realHeight = H;
        realWidth = static_cast<int>(H * imageRatio);
        startY = 0;
        startX = (W - realWidth) / 2;
    }
    // Zoom comes after the margins are computed, so startX and startY stay those of the unzoomed
    // picture.
    realWidth = static_cast<int>(realWidth * mouseScaled);
    realHeight = static_cast<int>(realHeight * mouseScaled);
    // Subtracting the margins cancels the ones drawImage adds, leaving the zoomed picture centred
    // on oldCenter plus the drag. At zoom 2 the example above starts at (-400, -150).
    centerP = oldCenter - QPointF(realWidth / 2, realHeight / 2) + centerDragOffset - QPointF(startX, startY);
    const float kx = static_cast<float>(realWidth) / static_cast<float>(tempWidth);
    const float ky = static_cast<float>(realHeight) / static_cast<float>(tempHeight);

    for (int i = 0; i < 4; ++i) {
        const QPointF& m = manulHullPoints[i];
        realManulHullPoints[i] = QPointF(((m.x() / W) * realWidth - startX) / kx, ((m.y() / H) * realHeight - startY) / ky);
    }
    emit sendManualHullPoint(realManulHullPoints[0], realManulHullPoints[1], realManulHullPoints[2],
                             realManulHullPoints[3]);

    // The painter is a member, so begin and end must stay paired; the early return lies before
    // begin.
    painter.begin(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(centerP);
    painter.drawImage(QRect(startX, startY, realWidth, realHeight), FrameImage);
    if (cutType == 0) {
        painter.setPen(QPen(QColor(0, 255, 0, 255), 2));
        for (int k = 0; k < 4; ++k) {
            const QPointF& a = hullPoints[k];
            // The modulo closes the outline, joining corner 3 to corner 0.
            const QPointF& b = hullPoints[(k + 1) % 4];
            painter.drawLine(QPointF(startX + a.x() * kx, startY + a.y() * ky),
                             QPointF(startX + b.x() * kx, startY + b.y() * ky));
        }
    }
    painter.end();
}

// Only the sign of the wheel movement counts, one zoom step per event.
void VideoShowLabel::wheelEvent(QWheelEvent* event) { Zoom(event->angleDelta().y() > 0 ? 0 : 1); }

void VideoShowLabel::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    oldPosition = event->localPos();
    setCursor(Qt::ClosedHandCursor);
    // All corners start at the press point, so a click without a drag leaves a rectangle of no
    // size.
    if (cutType == 1)
        for (QPointF& p : manulHullPoints) p = event->localPos();
}

void VideoShowLabel::mouseMoveEvent(QMouseEvent* event) {
    const QPointF p = event->localPos();
    if (cutType == 1) {
        // Corner 0 stays where the press was, and the others follow round the rectangle. From
        // (100, 100) to (300, 200), corner 1 is (300, 100), corner 2 (300, 200) and corner 3 (100,
        // 200).
        manulHullPoints[1] = QPointF(p.x(), manulHullPoints[0].y());
        manulHullPoints[3] = QPointF(static_cast<int>(manulHullPoints[0].x()), p.y());
        manulHullPoints[2] = p;
    } else if (mouseScaled >= 1.1f) {
        // oldPosition stays at the press point, so each move event adds a share of the whole
        // distance: 40 pixels at zoom 2 add 1 pixel per event.
        centerDragOffset += (p - oldPosition) / (mouseScaled * 20);
    }
    update();
}

void VideoShowLabel::mouseReleaseEvent(QMouseEvent* /*event*/) {
    oldPosition = QPointF(0, 0);
    setCursor(Qt::ArrowCursor);
}
