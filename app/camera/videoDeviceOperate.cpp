/* Camera discovery and identification: the scan of the device nodes, the
 * lists of usable cameras, the USB identities from the device database and
 * the table of known cameras. */
#include "videoDeviceOperate.h"

#include "CameraPaths.h"
#include "majorV4L2.h"

#include <QProcess>

namespace {

struct KnownCamera {
    const char* vid;
    const char* pid;
    int type;
};

const KnownCamera kKnownCameras[] = {
    {"0AC8", "3370", kCameraMainHead}, {"0C45", "0500", kCameraMainHead}, {"0C45", "0513", kCameraMainHead},
    {"0C45", "0A00", kCameraMainHead}, {"0C45", "0A10", kCameraMainHead}, {"0C45", "0A16", kCameraMainHead},
    {"0C45", "1800", kCameraMainHead}, {"0C45", "6366", kCameraMainHead}, {"0C45", "6369", kCameraMainHead},
    {"1301", "BC01", kCameraMainHead}, {"1616", "BC01", kCameraMainHead}, {"1618", "BC01", kCameraMainHead},
    {"1622", "BC01", kCameraMainHead}, {"1BCF", "8003", kCameraMainHead}, {"1E4F", "1001", kCameraMainHead},
    {"2B19", "0200", kCameraMainHead}, {"2E5A", "0A11", kCameraMainHead}, {"3C4D", "A3E8", kCameraMainHead},
    {"8001", "BC01", kCameraMainHead}, {"8016", "BC01", kCameraMainHead}, {"CF31", "0001", kCameraMainHead},
    {"CF35", "3501", kCameraMainHead},
    {"04F2", "B669", kCameraSecond},   {"0AC8", "3420", kCameraSecond},   {"0C45", "0290", kCameraSecond},
    {"0C45", "0591", kCameraSecond},   {"0C45", "6340", kCameraSecond},   {"1B17", "0209", kCameraSecond},
    {"1BCF", "8002", kCameraSecond},   {"1E4E", "0109", kCameraSecond},   {"2B16", "BCD2", kCameraSecond},
    {"2E5A", "A056", kCameraSecond},
    {"046D", "0843", kCameraOther},    {"05AA", "1400", kCameraOther},    {"0AC8", "0510", kCameraOther},
    {"0AC8", "0C10", kCameraOther},    {"0AC8", "0F10", kCameraOther},    {"0AC8", "3460", kCameraOther},
    {"0AC8", "6340", kCameraOther},    {"0AC8", "6366", kCameraOther},    {"0C45", "0503", kCameraOther},
    {"0C45", "0810", kCameraOther},    {"0C45", "0C03", kCameraOther},    {"0C45", "5373", kCameraOther},
    {"0EDC", "0013", kCameraOther},    {"1301", "1E2F", kCameraOther},    {"1A3C", "0100", kCameraOther},
    {"1A3C", "010D", kCameraOther},    {"1A3C", "2330", kCameraOther},    {"1B17", "0524", kCameraOther},
    {"1B17", "0800", kCameraOther},    {"1B17", "1004", kCameraOther},    {"1B17", "10A4", kCameraOther},
    {"1B17", "150C", kCameraOther},    {"1B17", "6684", kCameraOther},    {"1E2F", "3003", kCameraOther},
    {"1E2F", "9733", kCameraOther},    {"3C4D", "1A2B", kCameraOther},    {"5001", "5001", kCameraOther},
    {"5001", "AC01", kCameraOther},
};

/* The fixed-width value that starts `offset` characters after the key. */
QString KeyValue(const QString& text, const QString& key, int offset, int length) {
    const int at = text.indexOf(key);
    return at < 0 ? QString() : text.mid(at + offset, length).toUpper();
}

}  // namespace

videoDeviceOperate::videoDeviceOperate() {
    GetCamInfo();
}

videoDeviceOperate::~videoDeviceOperate() = default;

void videoDeviceOperate::GetCamInfo() {
    devNames.clear();
    camNames.clear();
    camResolutions.clear();
    devices.clear();
    for (int i = 0; i < 10; ++i) devices.append(vexo_camera::VideoDevicePath(i));
    for (const QString& path : devices) {
        if (OpenDeviceV4L2(path.toLatin1().constData()) != 0) continue;
        const int count = GetResolutinCount();
        if (count < 1) {
            CloseDeviceV4L2();
            continue;
        }
        devNames.append(path);
        /* Empty when the query failed; the capture layer has then closed the
         * device, so its sizes below cannot be read. */
        camNames.append(QString::fromLatin1(GetDevName()));
        QStringList sizes;
        for (int k = 0; k < count; ++k) {
            int width = 0, height = 0;
            /* A failed query is left out rather than listed as a size. */
            if (GetResolutionSize(k, &width, &height) == 0)
                sizes.append(QStringLiteral("%1*%2").arg(width).arg(height));
        }
        camResolutions.append(sizes);
        CloseDeviceV4L2();  // does nothing on a device the name query closed
    }
}

QStringList videoDeviceOperate::GetDeviceNames() { return camNames; }

QStringList videoDeviceOperate::GetResolutions(int i) {
    return i >= 0 && i < camResolutions.size() ? camResolutions.at(i) : QStringList();
}

QString videoDeviceOperate::DeviceDatabase(const QString& path) {
    QProcess process;
    process.start(vexo_camera::UdevadmPath(), {QStringLiteral("info"), QStringLiteral("--query=all"), path},
                  QIODevice::ReadWrite);
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished(1000);
        return QString();
    }
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

QString videoDeviceOperate::GetDevPID(QString path) {
    return KeyValue(DeviceDatabase(path), QStringLiteral("ID_MODEL_ID"), 12, 4);
}

QString videoDeviceOperate::GetDevVID(QString path) {
    return KeyValue(DeviceDatabase(path), QStringLiteral("ID_VENDOR_ID"), 13, 4);
}

QString videoDeviceOperate::GetDevSN(QString path) {
    /* The value of the serial-number line, up to its line end. */
    const QString text = DeviceDatabase(path);
    const QString key = QStringLiteral("ID_SERIAL_SHORT=");
    const int at = text.indexOf(key);
    if (at < 0) return QString();
    const int start = at + key.size();
    int end = text.indexOf(QLatin1Char('\n'), start);
    if (end < 0) end = text.size();
    return text.mid(start, end - start).trimmed().toUpper();
}

int videoDeviceOperate::GetDeviceType(int devIndex) {
    if (devIndex < 0 || devIndex >= devNames.size()) return kCameraUnknown;
    const QString pid = GetDevPID(devNames.at(devIndex));
    const QString vid = GetDevVID(devNames.at(devIndex));
    for (const KnownCamera& camera : kKnownCameras)
        if (vid == QLatin1String(camera.vid) && pid == QLatin1String(camera.pid)) return camera.type;
    return kCameraUnknown;
}

QString videoDeviceOperate::GetVideoDeviceSN() {
    for (int i = 0; i < devNames.size(); ++i)
        if (GetDeviceType(i) == kCameraMainHead) return GetDevSN(devNames.at(i));
    return QString();
}
