/* Camera streaming control: start a camera, stop it, change its frame size,
 * and react when the frame thread reports a lost stream. */
#include "videoDeviceOperate.h"

#include "majorV4L2.h"

#include <QDebug>
#include <cstring>

int videoDeviceOperate::StartRunVideo(int i) {
    if (i < 0 || i >= devNames.size()) return 0;
    if (i == currentRunIndex) return 1;
    if (GetDeviceType(i) == kCameraUnknown) return -1;
    StopRunVideo();
    if (OpenDeviceV4L2(devNames.at(i).toLatin1().constData()) != 0) return 0;
    GetDevControlAll();
    for (int k = 0;; ++k) {
        const char* format = GetDevFmtDesc(k);
        if (std::strcmp(format, "no") == 0) break;
        if (std::strcmp(format, "MJPG") == 0) SetDevFmtDesc("MJPG");
    }
    const int r = StartVideoPrePare(4);
    if (r != 0) {
        EndVideoStreamClear();  // what the set-up mapped before it failed
        CloseDeviceV4L2();
        qDebug() << "StartVideoPrePare Error!" << std::strerror(r);
        return 0;
    }
    if (StartVideoStream() != 0) {
        EndVideoStreamClear();
        CloseDeviceV4L2();
        return 0;
    }
    currentRunIndex = i;
    int width = 0, height = 0;
    currentResIndex = GetCurResSize(&width, &height) == 0
                          ? camResolutions.at(i).indexOf(QStringLiteral("%1*%2").arg(width).arg(height))
                          : -1;
    return 1;
}

int videoDeviceOperate::StartRunMain() { return StartRunByType(kCameraMainHead); }

int videoDeviceOperate::StartRunSub() { return StartRunByType(kCameraSecond); }

int videoDeviceOperate::StartRunByType(int type) {
    for (int i = 0; i < devNames.size(); ++i)
        if (GetDeviceType(i) == type) return StartRunVideo(i);
    return 0;
}

int videoDeviceOperate::StartRunByID(QString vid, QString pid) {
    for (int i = 0; i < devNames.size(); ++i) {
        if (GetDevPID(devNames.at(i)) != pid.toUpper() || GetDevVID(devNames.at(i)) != vid.toUpper()) continue;
        const int type = GetDeviceType(i);
        if (type == kCameraMainHead || type == kCameraSecond || type == kCameraOther) return StartRunVideo(i);
    }
    return 0;
}

int videoDeviceOperate::StopRunVideo() {
    if (videoIsRun < 1) return 0;
    const int r = EndVideoStream();
    EndVideoStreamClear();
    CloseDeviceV4L2();
    currentRunIndex = -1;
    return r == 0 ? 1 : 0;
}

int videoDeviceOperate::ReopenAndStream(const QString& path, int width, int height) {
    if (OpenDeviceV4L2(path.toLatin1().constData()) != 0) return 0;
    if (SetResolution(width, height) != 0 || StartVideoPrePare(4) != 0) {
        EndVideoStreamClear();
        CloseDeviceV4L2();
        return 0;
    }
    if (StartVideoStream() != 0) {
        EndVideoStreamClear();
        CloseDeviceV4L2();
        return 0;
    }
    return 1;
}

int videoDeviceOperate::ChangeResolution(int k) {
    if (videoIsRun < 1 || currentRunIndex == -1) return 0;
    const QStringList sizes = camResolutions.at(currentRunIndex);
    if (k < 0 || k >= sizes.size()) return 0;
    if (k == currentResIndex) return 1;
    const QStringList parts = sizes.at(k).split(QLatin1Char('*'));
    if (parts.size() != 2) return 0;
    const int width = parts.at(0).toInt();
    const int height = parts.at(1).toInt();
    const int index = currentRunIndex;
    StopRunVideo();
    if (!ReopenAndStream(devNames.at(index), width, height)) return 0;
    currentResIndex = k;
    currentRunIndex = index;
    return 1;
}

int videoDeviceOperate::ChangeVideoDevice(int i) {
    if (i < 0 || i >= camNames.size() || videoIsRun < 0 || currentRunIndex < 0) return 0;
    return StartRunVideo(i);
}

void videoDeviceOperate::ChangeCutMode(int mode) { cutMode = mode; }

void videoDeviceOperate::reciveStreamStop() {
    StopRunVideo();
    currentRunIndex = -1;
}
