/* The live preview: shows the latest frame fitted into the label, zooms and
 * pans it, draws the detected outline in automatic-crop mode and, in
 * whole-frame mode, lets the user drag a rectangle whose corners it sends in
 * frame pixels. */
#ifndef VEXO_CAMERA_VIDEOSHOWLABEL_H
#define VEXO_CAMERA_VIDEOSHOWLABEL_H

#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPointF>

class VideoShowLabel : public QLabel {
    Q_OBJECT
public:
    explicit VideoShowLabel(QWidget* parent = nullptr);
    ~VideoShowLabel() override;

    int cutType = 0;  // 0 draw the detected outline, 1 the mouse draws a rectangle

    void Zoom(int direction);
    void Rotate(int type);
    void ResetPos();

public slots:
    void ShowVideo(QImage image);
    void ReceiveHullPoints(QPointF p0, QPointF p1, QPointF p2, QPointF p3);

signals:
    void sendManualHullPoint(QPointF p0, QPointF p1, QPointF p2, QPointF p3);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QPainter painter;
    float mouseScaled = 1.0f;
    QPointF hullPoints[4];
    QPointF manulHullPoints[4];
    QPointF realManulHullPoints[4];
    QImage FrameImage;
    QPointF oldCenter;
    QPointF mousePos;
    QPointF centerP;
    QPointF oldPosition;
    int tempWidth = 0;
    int tempHeight = 0;
    int startX = 0;
    int startY = 0;
    int realWidth = 0;
    int realHeight = 0;
    QPointF centerDragOffset;

    friend class VideoShowLabelTestAccess;
};

#endif
