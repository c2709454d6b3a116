/* The camera manager of the document-camera window: finds the cameras and
 * tells them apart, starts, stops and resizes the streaming camera, keeps the
 * document region of every frame, runs the series-capture rule and saves
 * captures. Lives in the GUI thread.
 *
 * Results: 1 success, 0 failure, -1 no such camera (unknown type), -2 empty
 * capture, -3 the capture file could not be written. */
#ifndef VEXO_CAMERA_VIDEODEVICEOPERATE_H
#define VEXO_CAMERA_VIDEODEVICEOPERATE_H

#include <QImage>
#include <QObject>
#include <QPointF>
#include <QString>
#include <QStringList>

#include "CameraTypes.h"

/* Camera type codes of GetDeviceType. */
enum CameraType { kCameraMainHead = 1, kCameraSecond = 2, kCameraOther = 3, kCameraUnknown = 9 };

class videoDeviceOperate : public QObject {
    Q_OBJECT
public:
    videoDeviceOperate();
    ~videoDeviceOperate() override;

    int currentRunIndex = -1;  // index into devNames of the streaming camera
    int jpgQuality = 70;       // JPEG quality of the Base64 captures
    int colorType = 0;         // 0 colour, 1 grey, 2 black and white

    QStringList GetDeviceNames();
    QStringList GetResolutions(int i);
    int GetDeviceType(int devIndex);
    QString GetVideoDeviceSN();

    int StartRunVideo(int i);
    int StartRunMain();
    int StartRunSub();
    int StartRunByType(int type);
    int StartRunByID(QString vid, QString pid);
    int StopRunVideo();
    int ChangeResolution(int k);
    int ChangeVideoDevice(int i);
    void ChangeCutMode(int mode);

    int CaptureFile(QString fileName);
    QString CaptureBase64();
    QString ImageToBase64(QString path);
    int Images2PDF(QString paths, QString pdfPath);

signals:
    void CanCapture();
    void FrameAdd(int count);

private slots:
    void reciveROIMat(Mat region, RotatedRect rect, Point2f centre, float angle);
    void SetSerCapCheck(bool on);
    void reciveManulHullPoints(QPointF p0, QPointF p1, QPointF p2, QPointF p3);
    void reciveStreamStop();

private:
    void GetCamInfo();
    QString GetDevPID(QString path);
    QString GetDevVID(QString path);
    QString GetDevSN(QString path);
    QString DeviceDatabase(const QString& path);
    int ReopenAndStream(const QString& path, int width, int height);
    cv::Mat produceROIMat();
    cv::Mat PreProduceMat(cv::Mat canvas);
    cv::Mat ConvertColor(cv::Mat picture);
    QImage Mat2QImage(const cv::Mat& picture);

    QStringList devices;
    QStringList devNames;
    QStringList camNames;
    QList<QStringList> camResolutions;
    int currentResIndex = -1;
    cv::Mat roiMat;
    cv::RotatedRect minRect;
    cv::Point2f center{0.f, 0.f};
    float angle = 0.f;
    int cutMode = 1;  // 0 automatic crop, 1 whole frame
    bool serCapture = false;
    int stableFrameCount = 0;
    int blankFrameCount = 0;
    bool pageChanged = false;
    int oldAngle = -1;
    QPointF manulCutHullPoints[4];

    friend class videoDeviceOperateTestAccess;
};

#endif
