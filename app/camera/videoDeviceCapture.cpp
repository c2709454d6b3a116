/* Capture processing: straightening and tightening of the document region,
 * the user's rectangle, colour conversion, saved and in-memory pictures, and
 * the series-capture rule. */
#include "videoDeviceOperate.h"

#include "DocumentOutline.h"
#include "majorV4L2.h"

#include <QBuffer>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QPdfWriter>
#include <algorithm>
#include <cmath>
#include <opencv2/imgproc.hpp>

namespace {

QString JpegBase64(const QImage& image, int quality) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (image.isNull() || !buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "jpg", quality))
        return QStringLiteral("0");
    return QString::fromLatin1(bytes.toBase64());
}

}  // namespace

int videoDeviceOperate::CaptureFile(QString fileName) {
    if (videoIsRun < 0 || currentRunIndex < 0 || roiMat.cols == 0 || roiMat.rows == 0) return 0;
    const cv::Mat picture = produceROIMat();
    if (picture.rows == 0 || picture.cols == 0) return -2;
    /* A file that could not be written is reported, so that it is not listed. */
    return Mat2QImage(picture).save(fileName, nullptr, -1) ? 1 : -3;
}

cv::Mat videoDeviceOperate::produceROIMat() {
    try {
        if (cutMode == 0) {
            float a = minRect.size.width > minRect.size.height ? minRect.angle : minRect.angle + 90.f;
            if (a <= -45.f) a += 90.f;
            else if (a >= 45.f) a -= 90.f;
            const cv::Mat m = cv::getRotationMatrix2D(center, a, 1.0);
            cv::Mat canvas;
            cv::warpAffine(roiMat, canvas, m,
                           cv::Size(static_cast<int>(roiMat.cols * 1.5), static_cast<int>(roiMat.rows * 1.5)),
                           cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar());
            return ConvertColor(PreProduceMat(canvas));
        }
        cv::Mat picture = ConvertColor(roiMat);
        if (manulCutHullPoints[0] == manulCutHullPoints[3]) return picture;
        /* The user's rectangle, its corners put in order and clipped to the
         * frame. */
        int x0 = static_cast<int>(manulCutHullPoints[0].x());
        int y0 = static_cast<int>(manulCutHullPoints[0].y());
        int x1 = static_cast<int>(manulCutHullPoints[1].x());
        int y1 = static_cast<int>(manulCutHullPoints[3].y());
        if (x1 < x0) std::swap(x0, x1);
        if (y1 < y0) std::swap(y0, y1);
        const cv::Rect box = cv::Rect(x0, y0, x1 - x0, y1 - y0) & cv::Rect(0, 0, picture.cols, picture.rows);
        return box.area() > 0 ? picture(box).clone() : cv::Mat();
    } catch (const cv::Exception& e) {
        qDebug() << e.what();
        return cv::Mat();
    }
}

cv::Mat videoDeviceOperate::PreProduceMat(cv::Mat canvas) {
    try {
        const std::vector<cv::Point> outline = vexo_camera::LargestOutline(canvas);
        if (outline.empty()) return cv::Mat();
        const cv::Rect box = vexo_camera::MinAreaRectLegacy(outline).boundingRect() &
                             cv::Rect(0, 0, canvas.cols, canvas.rows);
        if (box.area() <= 0) return cv::Mat();
        return canvas(box);
    } catch (const cv::Exception& e) {
        qDebug() << e.what();
        return cv::Mat(0, 0, CV_8UC1);
    }
}

cv::Mat videoDeviceOperate::ConvertColor(cv::Mat picture) {
    if (picture.empty() || (colorType != 1 && colorType != 2)) return picture;
    cv::Mat gray;
    if (picture.channels() == 1) gray = picture;
    else cv::cvtColor(picture, gray, cv::COLOR_BGR2GRAY);
    if (colorType == 1) return gray;
    cv::Mat bw;  // a new matrix: the stored region's pixels stay as they are
    cv::threshold(gray, bw, 127, 255, cv::THRESH_BINARY);
    return bw;
}

QImage videoDeviceOperate::Mat2QImage(const cv::Mat& picture) {
    if (picture.depth() != CV_8U) return QImage();
    if (picture.channels() == 1) {
        QImage image(picture.cols, picture.rows, QImage::Format_Indexed8);
        QVector<QRgb> table(256);
        for (int i = 0; i < 256; ++i) table[i] = qRgb(i, i, i);
        image.setColorTable(table);
        for (int row = 0; row < picture.rows; ++row)
            std::copy_n(picture.ptr<uchar>(row), picture.cols, image.scanLine(row));
        return image;
    }
    if (picture.channels() == 3)
        return QImage(picture.data, picture.cols, picture.rows, static_cast<int>(picture.step), QImage::Format_RGB888)
            .rgbSwapped();
    if (picture.channels() == 4)
        return QImage(picture.data, picture.cols, picture.rows, static_cast<int>(picture.step), QImage::Format_ARGB32)
            .copy();
    return QImage();
}

void videoDeviceOperate::reciveROIMat(Mat region, RotatedRect rect, Point2f centre, float frameAngle) {
    roiMat = region;
    minRect = rect;
    center = centre;
    angle = frameAngle;
    if (!serCapture) return;
    if (angle == 0.f && center == cv::Point2f(0.f, 0.f)) {
        if (++blankFrameCount > 2) {
            pageChanged = true;
            stableFrameCount = 0;
            emit FrameAdd(0);
        }
        return;
    }
    const float d = std::fabs(angle - static_cast<float>(oldAngle));
    if (d < 1.0f) {
        if (!pageChanged) return;
        ++stableFrameCount;
        emit FrameAdd(stableFrameCount);
        if (stableFrameCount > 4) {
            serCapture = false;
            stableFrameCount = 0;
            emit CanCapture();
            pageChanged = false;
        }
    } else {
        stableFrameCount = 0;
        pageChanged = true;
    }
    oldAngle = static_cast<int>(angle);
}

void videoDeviceOperate::SetSerCapCheck(bool on) {
    stableFrameCount = 0;
    pageChanged = true;
    serCapture = on;
}

void videoDeviceOperate::reciveManulHullPoints(QPointF p0, QPointF p1, QPointF p2, QPointF p3) {
    manulCutHullPoints[0] = p0;
    manulCutHullPoints[1] = p1;
    manulCutHullPoints[2] = p2;
    manulCutHullPoints[3] = p3;
}

QString videoDeviceOperate::CaptureBase64() {
    if (videoIsRun < 0 || currentRunIndex < 0 || roiMat.cols == 0 || roiMat.rows == 0) return QStringLiteral("0");
    const cv::Mat picture = produceROIMat();
    if (picture.rows == 0 || picture.cols == 0) return QStringLiteral("0");
    return JpegBase64(Mat2QImage(picture), jpgQuality);
}

QString videoDeviceOperate::ImageToBase64(QString path) {
    if (!QFileInfo::exists(path)) return QStringLiteral("-1");
    return JpegBase64(QImage(path), jpgQuality);
}

int videoDeviceOperate::Images2PDF(QString paths, QString pdfPath) {
    const QStringList files = paths.split(QLatin1Char('|'));
    const QString folder = QFileInfo(pdfPath).absolutePath();
    if (!QDir().mkpath(folder)) return -1;
    static const char* const kSuffixes[] = {".JPG", ".JPEG", ".PNG", ".BMP", ".TIF", ".TIFF"};
    for (const QString& file : files) {
        if (!QFileInfo::exists(file)) return -2;
        const QString upper = file.toUpper();
        if (std::none_of(std::begin(kSuffixes), std::end(kSuffixes),
                         [&](const char* s) { return upper.endsWith(QLatin1String(s)); }))
            return -3;
    }
    QPdfWriter writer(pdfPath);
    writer.setResolution(96);
    QPainter painter;
    for (int i = 0; i < files.size(); ++i) {
        const QImage image(files.at(i));
        writer.setPageSize(QPageSize(QSizeF(image.width(), image.height()), QPageSize::Point, QString(),
                                     QPageSize::FuzzyMatch));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        if (i == 0) {
            if (!painter.begin(&writer)) return -1;
        } else {
            writer.newPage();
        }
        painter.drawImage(QRect(0, 0, writer.width(), writer.height()), image);
    }
    painter.end();
    return 1;
}
