/* A frame thread on the running camera, connected to the camera manager the
 * way the camera window connects it, with a recorder of what it sends (its
 * signals are delivered queued to the test's thread, as to the window). */
#ifndef VEXO_TEST_FRAMERUN_H
#define VEXO_TEST_FRAMERUN_H

#include "FrameProduceThread.h"
#include "videoDeviceOperate.h"

#include <QList>
#include <QObject>
#include <QVector>
#include <memory>

namespace vexo_test {

class FrameRecorder : public QObject {
    Q_OBJECT
public:
    QList<cv::Mat> regions;
    QList<QImage> images;
    QList<QVector<QPointF>> hulls;
    int stops = 0;
public slots:
    void Region(Mat region, RotatedRect, Point2f, float) { regions.append(region); }
    void Image(QImage image) { images.append(image); }
    void Hull(QPointF a, QPointF b, QPointF c, QPointF d) { hulls.append({a, b, c, d}); }
    void Stop() { ++stops; }
};

class FrameRun {
public:
    FrameRun(videoDeviceOperate* manager, bool autoCrop, int rotateType = 0);
    ~FrameRun();
    /* Waits until the thread has sent n regions in all (or ended). */
    bool WaitRegions(int n, int timeoutMs = 15000);
    /* Waits for the thread to end by itself. */
    bool WaitFinished(int timeoutMs);

    std::unique_ptr<FrameProduceThread> thread;
    FrameRecorder sent;
};

}  // namespace vexo_test

#endif
