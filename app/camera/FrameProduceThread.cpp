/* The frame loop and the document-outline detection of the frame thread. */
#include "FrameProduceThread.h"

#include "DocumentOutline.h"
#include "majorV4L2.h"

#include <QDebug>
#include <QTransform>
#include <cstring>
#include <opencv2/imgproc.hpp>

FrameProduceThread::FrameProduceThread() = default;

// Only raises a flag that run() tests before each frame, so the thread may still finish a frame,
// or a wait of up to 10 s in GetFrame, before it ends.
void FrameProduceThread::stop() { stopped = true; }

void FrameProduceThread::RotatedVideo(int type) { rotateType = type; }

void FrameProduceThread::run() {
    // Points into the capture layer's shared text buffer, which is why the comparisons below see a
    // changed format without a new call.
    const char* format = GetCurDevFmtDesc();  // refreshed by every GetFrame
    for (;;) {
        if (stopped) return;
        msleep(100);
        const int r = GetFrame();
        if (r == 0) {
            int width = 0, height = 0;
            GetCurResSize(&width, &height);
            QImage image;
            if (std::strcmp(format, "YUYV") == 0 && rgb24) {
                // The QImage only wraps rgb24, which the next frame overwrites, while the queued
                // signals are delivered later; hence the deep copy.
                image = QImage(rgb24, width, height, width * 3, QImage::Format_RGB888).copy();
            } else if (std::strcmp(format, "MJPG") == 0 && rgb24) {
                // In this format rgb24 holds the compressed JPEG bytes, buffers_length of them.
                image.loadFromData(rgb24, static_cast<int>(buffers_length), "JPEG");
            }
            // A frame that fails to decode or has another size than the device reports is dropped
            // without any signal.
            if (!image.isNull() && image.width() == width && image.height() == height) {
                if (autoCrop) {
                    // QImageToMat may return a view of the image's own pixels. The clone keeps
                    // RotateMat from turning them, since rotateFrame turns the image itself later.
                    produceMat(QImageToMat(image).clone());
                } else {
                    for (QPointF& p : hullsPoints) p = QPointF(0, 0);
                    cv::Mat whole = QImageToMat(image).clone();
                    roiMat = RotateMat(whole);
                }
                RegisterCameraMetaTypes();
                // The region travels as a reference-counted Mat; the next frame replaces roiMat
                // instead of writing into it, so a queued region keeps its pixels.
                emit sendFramePointsAndAngle(roiMat, minRect, center, angle);
                emit sendFrameImage(rotateFrame(image));
                emit sendHullPoints(hullsPoints[0], hullsPoints[1], hullsPoints[2], hullsPoints[3]);
            }
            // Gives back the mutex GetFrame kept. Dropped images must pass here too, or the next
            // GetFrame would block.
            ClearFrame();
            continue;
        }
        // GetFrame's value for 10 s without a frame. Other errors fall through and the loop tries
        // again.
        if (r == -101) {
            if (videoIsRun > 0) {
                qDebug() << "开始停止当前视频流并释放内存！";
                // The stream stops before its buffers are unmapped, and the device closes last
                // because stopping needs the descriptor.
                EndVideoStream();
                qDebug() << "停止视频流成功！";
                EndVideoStreamClear();
                qDebug() << "释放内存成功！";
            }
            CloseDeviceV4L2();
            emit sendStreamStop();
            return;
        }
    }
}

// Clears the results first, so that each early return leaves an empty region and zero points.
void FrameProduceThread::produceMat(cv::Mat frame) {
    for (QPointF& p : hullsPoints) p = QPointF(0, 0);
    angle = 0.f;
    center = cv::Point2f(0.f, 0.f);
    roiMat = cv::Mat();
    if (frame.empty()) return;

    const cv::Mat full = RotateMat(frame);
    cv::Rect box;
    try {
        if (vexo_camera::DetectDocument(full, &minRect, &box) != vexo_camera::Detection::Found) return;
    } catch (const cv::Exception& e) {
        qDebug() << e.what();
        return;
    }
    roiMat = full(box);
    // The centre becomes relative to the region: (500, 400) with the box at (300, 250) gives (200,
    // 150). The hull points stay in whole-frame pixels.
    center = minRect.center - cv::Point2f(static_cast<float>(box.x), static_cast<float>(box.y));
    angle = minRect.angle;
    cv::Point2f corners[4];
    minRect.points(corners);
    for (int i = 0; i < 4; ++i) hullsPoints[i] = QPointF(corners[i].x, corners[i].y);
}

// Must turn the same way as RotateMat, because the outline is found on the turned Mat and drawn
// over this image.
QImage FrameProduceThread::rotateFrame(const QImage& image) {
    static const int kDegrees[] = {0, 90, 180, -90};
    // One read, so the range check and the table index see the same value.
    const int type = rotateType;
    if (type < 0 || type > 3) return image;
    QTransform matrix;
    matrix.rotate(kDegrees[type]);
    return image.transformed(matrix, Qt::FastTransformation);
}

cv::Mat FrameProduceThread::RotateMat(cv::Mat& matrix) {
    switch (rotateType.load()) {
    case 1: cv::rotate(matrix, matrix, cv::ROTATE_90_CLOCKWISE); break;
    case 2: cv::rotate(matrix, matrix, cv::ROTATE_180); break;
    case 3: cv::rotate(matrix, matrix, cv::ROTATE_90_COUNTERCLOCKWISE); break;
    default: break;
    }
    return matrix;
}

// The 32-bit and indexed branches wrap the image's memory and are valid only while it lives; the
// RGB888 branch returns its own converted copy.
cv::Mat FrameProduceThread::QImageToMat(const QImage& image) {
    switch (image.format()) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
        return cv::Mat(image.height(), image.width(), CV_8UC4, const_cast<uchar*>(image.constBits()),
                       static_cast<size_t>(image.bytesPerLine()));
    case QImage::Format_RGB888: {
        cv::Mat rgb(image.height(), image.width(), CV_8UC3, const_cast<uchar*>(image.constBits()),
                    static_cast<size_t>(image.bytesPerLine()));
        cv::Mat bgr;
        cv::cvtColor(rgb, bgr, cv::COLOR_RGB2BGR);
        return bgr;
    }
    case QImage::Format_Indexed8:
        return cv::Mat(image.height(), image.width(), CV_8UC1, const_cast<uchar*>(image.constBits()),
                       static_cast<size_t>(image.bytesPerLine()));
    default:
        return cv::Mat();
    }
}

QImage FrameProduceThread::MatToQImage(cv::Mat& matrix) {
    if (matrix.type() == CV_8UC3)
        return QImage(matrix.data, matrix.cols, matrix.rows, static_cast<int>(matrix.step), QImage::Format_RGB888)
            .rgbSwapped();
    if (matrix.type() == CV_8UC4)
        return QImage(matrix.data, matrix.cols, matrix.rows, static_cast<int>(matrix.step), QImage::Format_ARGB32);
    if (matrix.type() == CV_8UC1)
        return QImage(matrix.data, matrix.cols, matrix.rows, static_cast<int>(matrix.step),
                      QImage::Format_Grayscale8);
    qDebug() << "ERROR: Mat could not be converted to QImage.";
    return QImage();
}
