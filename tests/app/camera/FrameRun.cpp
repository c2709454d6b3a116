/*
 * Runs a frame thread for a test, records what it sends and, when a manager is given, passes it
 * the regions and the stop as well. The thread's signals wait in the queue of the test's thread,
 * so the recorder changes only while events are processed, in the waits or in the destructor. A
 * test therefore waits first and reads the recorder afterwards.
 */
#include "FrameRun.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <functional>

namespace vexo_test {

FrameRun::FrameRun(videoDeviceOperate* manager, bool autoCrop, int rotateType) {
    RegisterCameraMetaTypes();
    thread = std::make_unique<FrameProduceThread>();
    FrameProduceThread* t = thread.get();
    QObject::connect(t, SIGNAL(sendFramePointsAndAngle(Mat, RotatedRect, Point2f, float)), &sent,
                     SLOT(Region(Mat, RotatedRect, Point2f, float)));
    QObject::connect(t, SIGNAL(sendFrameImage(QImage)), &sent, SLOT(Image(QImage)));
    QObject::connect(t, SIGNAL(sendHullPoints(QPointF, QPointF, QPointF, QPointF)), &sent,
                     SLOT(Hull(QPointF, QPointF, QPointF, QPointF)));
    QObject::connect(t, SIGNAL(sendStreamStop()), &sent, SLOT(Stop()));
    if (manager) {
        QObject::connect(t, SIGNAL(sendFramePointsAndAngle(Mat, RotatedRect, Point2f, float)), manager,
                         SLOT(reciveROIMat(Mat, RotatedRect, Point2f, float)));
        QObject::connect(t, SIGNAL(sendStreamStop()), manager, SLOT(reciveStreamStop()));
    }
    // Set after the connections and before the start, so the first frame already uses these
    // settings and none is sent unheard.
    t->autoCrop = autoCrop;
    t->RotatedVideo(rotateType);
    t->start();
}

FrameRun::~FrameRun() {
    // The thread must have ended before its object is destroyed. The last round of events then
    // delivers what is still queued while the recorder and the manager exist.
    thread->stop();
    thread->quit();
    thread->wait();
    QCoreApplication::processEvents();
}

namespace {
bool WaitUntil(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < timeoutMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(10);
    }
    // Signals sent between the last round and the end of the loop are delivered here, before the
    // condition is judged a final time.
    QCoreApplication::processEvents();
    return done();
}
}  // namespace

bool FrameRun::WaitRegions(int n, int timeoutMs) {
    // The wait also ends when the thread does, so the count is checked again to tell success from
    // an early end.
    return WaitUntil([&] { return sent.regions.size() >= n || thread->isFinished(); }, timeoutMs) &&
           sent.regions.size() >= n;
}

bool FrameRun::WaitFinished(int timeoutMs) {
    return WaitUntil([&] { return thread->isFinished(); }, timeoutMs);
}

}  // namespace vexo_test
