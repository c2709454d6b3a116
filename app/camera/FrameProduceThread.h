/* The frame thread of the document-camera window: about ten times a second it
 * takes a frame from the capture layer, turns it into an image, optionally
 * finds the outline of the document under the camera, and hands the image,
 * the region and the outline to the GUI thread in queued signals. When the
 * camera delivers nothing for 10 s it tears the stream down and reports it. */
#ifndef VEXO_CAMERA_FRAMEPRODUCETHREAD_H
#define VEXO_CAMERA_FRAMEPRODUCETHREAD_H

#include <QImage>
#include <QPointF>
#include <QThread>
#include <atomic>

#include "CameraTypes.h"

class FrameProduceThread : public QThread {
    Q_OBJECT
public:
    FrameProduceThread();

    /* Detect the document outline in every frame; read once per frame. */
    std::atomic<bool> autoCrop{false};

    void stop();
    /* Quarter turns clockwise applied from the next frame on (0 to 3). */
    void RotatedVideo(int type);

signals:
    void sendFramePointsAndAngle(Mat region, RotatedRect rect, Point2f centre, float angle);
    void sendFrameImage(QImage image);
    void sendHullPoints(QPointF p0, QPointF p1, QPointF p2, QPointF p3);
    void sendStreamStop();

protected:
    void run() override;

private:
    void produceMat(cv::Mat frame);
    QImage rotateFrame(const QImage& image);
    cv::Mat RotateMat(cv::Mat& matrix);
    cv::Mat QImageToMat(const QImage& image);
    QImage MatToQImage(cv::Mat& matrix);

    std::atomic<bool> stopped{false};
    QPointF hullsPoints[4];
    cv::Point2f center{0.f, 0.f};
    float angle = 0.f;
    cv::Mat roiMat;
    cv::RotatedRect minRect;
    std::atomic<int> rotateType{0};

    friend class FrameProduceThreadTestAccess;
};

#endif
