#include "scanThread.h"

#include <QDateTime>
#include <QDebug>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QMutexLocker>
#include <QTemporaryFile>
#include <QVector>

#include "CaptureNaming.h"
#include "VexoImageLink.h"
#include "VexoSane.h"

namespace {

const QString kBSeriesName = QStringLiteral("Vexo-B-Series");
constexpr int kClosingPauseMs = 2000;
/* How many taken names a page skips before its save is given up. */
constexpr int kMaxNameTries = 100000;

constexpr int kFrameGray = 0;
constexpr int kFrameRgb = 1;

/* The current page of the SANE client as an image over its bytes: 24-bit
 * RGB, 8-bit grey or 1-bit with set bits black; an empty image for any other
 * depth and for lines too short for their pixels. */
QImage CurrentPageImage(int type) {
    const int w = buffer_image_width, h = buffer_image_height, bpl = buffer_image_bytesperline;
    if (!buffer_image || w <= 0 || h <= 0 || qint64(bpl) * h > buffer_image_size) return {};
    if (buffer_image_depth == 8 && type == kFrameRgb && bpl >= 3 * w)
        return QImage(buffer_image, w, h, bpl, QImage::Format_RGB888);
    if (buffer_image_depth == 8 && type == kFrameGray && bpl >= w) {
        QImage image(buffer_image, w, h, bpl, QImage::Format_Indexed8);
        QVector<QRgb> grays(256);
        for (int i = 0; i < 256; ++i) grays[i] = qRgb(i, i, i);
        image.setColorTable(grays);
        return image;
    }
    if (buffer_image_depth == 1 && type == kFrameGray && bpl >= (w + 7) / 8) {
        QImage image(buffer_image, w, h, bpl, QImage::Format_Mono);
        image.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
        return image;
    }
    return {};
}

}  // namespace

ScanThread::ScanThread() : QThread(nullptr) {}

ScanThread::~ScanThread() {
    endSession();
    wait();
}

void ScanThread::init(int index, int dpi, const char* mode, const char* adf, QString curdir, QString format,
                      const char* rotate, bool rmblank, int rmBlankThreshold, const char* multiStreamMode,
                      int brightness, int contrast, bool ultrasonic, const char* split, QString pre, int Type,
                      QString devName) {
    m_index = index;
    m_dpi = dpi;
    m_mode = mode;
    m_adf = adf;
    m_currentDir = curdir;
    m_format = format;
    m_rotate = rotate;
    m_isRmBlank = rmblank;
    m_rmBlankThreshold = rmBlankThreshold;
    m_MultiStream = multiStreamMode;
    m_brightness = brightness;
    m_contrast = contrast;
    m_isUltrasonic = ultrasonic;
    m_split = split;
    m_pre = pre;
    nameType = Type;
    deviceName = devName;
    QMutexLocker locked(&lock);
    stopped = false;
    ending = false;
    problem.clear();
}

void ScanThread::next() {
    QMutexLocker locked(&lock);
    stopped = true;
    wake.wakeAll();
}

void ScanThread::endSession() {
    QMutexLocker locked(&lock);
    ending = true;
    wake.wakeAll();
}

bool ScanThread::WaitForAcknowledge() {
    QMutexLocker locked(&lock);
    while (!stopped && !ending) wake.wait(&lock);
    stopped = false;
    return !ending;
}

void ScanThread::SetOptions() {
    Vexo_SetScanResolution(m_dpi);
    Vexo_SetScanMode(m_mode.constData());
    if (deviceName == kBSeriesName) {
        Vexo_SetBSeriesScanSource(m_adf.constData());
        return;
    }
    Vexo_SetScanSource(m_adf.constData());
    Vexo_ClosePowerSave();
    Vexo_ClosePowerOff();
    if (m_isRmBlank) {
        Vexo_DelBlank("1");
        Vexo_DelBlankMode("Threshold");
        Vexo_DelBlankThreshold(m_rmBlankThreshold);
    } else {
        Vexo_DelBlank("0");
    }
    Vexo_SetBrightness(m_brightness);
    Vexo_SetContrast(m_contrast);
    Vexo_RotatePage(m_rotate.constData());
    if (m_isUltrasonic) {
        Vexo_SetScanUltrasonic("Enable");
        Vexo_SetMultiFeedStop("1");
        Vexo_SetMultiFeedStopMode("Stop");
    } else {
        Vexo_SetScanUltrasonic("Disable");
    }
    Vexo_SplitImage(m_split.constData());
    Vexo_MultiStream(m_MultiStream.constData());
}

int ScanThread::SessionError(int answer) {
    switch (answer) {
        case Vexo_STATUS_CANCELLED: return -27;
        case Vexo_STATUS_DEVICE_BUSY: return -28;
        case Vexo_STATUS_START_JAMMED: return -25;
        case Vexo_STATUS_COVER_OPEN: return -29;
        case Vexo_STATUS_NO_MEM:
        case Vexo_STATUS_BUFFER_NO_MEM: return -31;
        case Vexo_STATUS_INVAL: return -32;
        case Vexo_STATUS_ACCESS_DENIED: return -33;
        case Vexo_STATUS_IMAGE_DEPTH_ERR: return kFormatUnsupported;
        // I/O errors, parameters that cannot be read, and anything unforeseen.
        default: return -30;
    }
}

void ScanThread::run() {
    qDebug() << "扫描线程开启...";
    if (m_index < 0) {
        emit SendErr(3);
        return;
    }
    // Pages that cannot be saved are never fed: the check comes before the device opens.
    if (!SaveTargetUsable()) {
        emit SendErr(kCannotSave);
        return;
    }
    emit SendNum(-11);
    const Vexo_Status opened = Vexo_OpenSaneDevice(m_index);
    if (opened != Vexo_STATUS_GOOD) {
        emit SendErr(opened == Vexo_STATUS_DEVICE_NOEXIST ? -23 : -24);
        return;
    }
    emit SendNum(-12);
    Vexo_FetchOptions();
    SetOptions();
    emit SendNum(-13);

    int pages = 0;
    for (;;) {
        {
            QMutexLocker locked(&lock);
            if (ending) break;
        }
        const Vexo_Status answer = Vexo_StartScan();
        if (answer == Vexo_STATUS_START_NO_DOCS) {
            // The normal end of a feed, an error only before the first page.
            if (pages == 0) emit SendErr(-26);
            break;
        }
        if (answer != Vexo_STATUS_OPEN_TIMEOUT) {
            emit SendErr(SessionError(answer));
            break;
        }
        emit SendNum(++pages);
        const bool goOn = HandlePages();
        DestoryImageLink();
        emit SendNum(-16);
        if (!goOn) break;
    }

    DestoryImageLink();
    Vexo_CancleScan();
    Vexo_CloseDevice();
    emit SendNum(-14);
    {
        QMutexLocker locked(&lock);
        QDeadlineTimer pause(kClosingPauseMs);
        while (!ending && !pause.hasExpired()) wake.wait(&lock, pause);
    }
    emit SendNum(-17);
}

QImage ScanThread::PageImage(int i) const {
    const int type = Vexo_GetImage(i);
    QImage page = CurrentPageImage(type).copy();
    const int dotsPerMetre = int(m_dpi / 0.0254);
    page.setDotsPerMeterX(dotsPerMetre);
    page.setDotsPerMeterY(dotsPerMetre);
    return page;
}

bool ScanThread::HandlePages() {
    for (int i = 0; i < Vexo_GetImageNum(); ++i) {
        const QImage page = PageImage(i);
        ++m_curNum;
        if (page.isNull()) {
            emit SendErr(kFormatUnsupported);
            return false;
        }
        const QString path = SavePage(page);
        if (path.isEmpty()) {
            // No further sheet is fed; this page and the rest of its read
            // go to the window unsaved, so that nothing scanned is lost.
            Vexo_CancleScan();
            for (int rest = i; rest < Vexo_GetImageNum(); ++rest) {
                const QImage unsaved = rest == i ? page : PageImage(rest);
                if (unsaved.isNull()) continue;
                emit SendImage(unsaved, QString());
                if (!WaitForAcknowledge()) break;
            }
            emit SendErr(kSaveFailed);
            return false;
        }
        emit SendImage(page, path);
        emit SendNum(-15);
        if (!WaitForAcknowledge()) return false;
    }
    return true;
}

QString ScanThread::SavePage(const QImage& image) {
    QDateTime now = QDateTime::currentDateTime();
    for (int tries = 0; tries < kMaxNameTries; ++tries) {
        if (tries > 0) {
            // The name is taken: the next number, or the next millisecond.
            if (nameType != 0) ++m_curNum;
            else now = now.addMSecs(1);
        }
        const QString path =
            CapturePath(m_currentDir, m_pre, CaptureStem(nameType == 0, m_curNum, now), m_format);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            if (QFileInfo::exists(path)) continue;
            NoteProblem(path, file.errorString());
            return {};
        }
        QImageWriter writer(&file, m_format.toLatin1());
        if (writer.write(image) && file.flush()) return path;
        NoteProblem(path, file.error() != QFileDevice::NoError ? file.errorString() : writer.errorString());
        file.remove();
        return {};
    }
    NoteProblem(m_currentDir, QStringLiteral("没有可用的文件名"));
    return {};
}

bool ScanThread::SaveTargetUsable() {
    if (!QImageWriter::supportedImageFormats().contains(m_format.toLatin1().toLower())) {
        NoteProblem(m_format, QStringLiteral("不支持的图像格式"));
        return false;
    }
    const QFileInfo folder(m_currentDir);
    if (!folder.exists() && !QDir().mkdir(m_currentDir)) {
        NoteProblem(m_currentDir, QStringLiteral("文件夹不存在且无法创建"));
        return false;
    }
    if (!QFileInfo(m_currentDir).isDir()) {
        NoteProblem(m_currentDir, QStringLiteral("不是文件夹"));
        return false;
    }
    QTemporaryFile probe(m_currentDir + QStringLiteral("/.vexo-save-check-XXXXXX"));
    if (!probe.open()) {
        NoteProblem(m_currentDir, probe.errorString());
        return false;
    }
    return true;
}

void ScanThread::NoteProblem(const QString& what, const QString& why) {
    qDebug() << "cannot save:" << what << why;
    QMutexLocker locked(&lock);
    problem = what + QStringLiteral(": ") + why;
}

QString ScanThread::saveProblem() const {
    QMutexLocker locked(&lock);
    return problem;
}

QString ScanThread::getScannerInformation() {
    QString info;
    if (m_index < 0 || Vexo_OpenSaneDevice(m_index) != Vexo_STATUS_GOOD) return info;
    if (Vexo_FetchOptions() == Vexo_STATUS_GOOD) {
        char serial[256] = "";
        Vexo_GetSerialNumber(serial, sizeof serial);
        info = QString::fromLatin1(serial) + "|" + QString::number(Vexo_GetRollerCount()) + "|" +
               QString::number(Vexo_GetPadScanCount()) + "|" + QString::number(Vexo_GetADFSimpleCount()) + "|" +
               QString::number(Vexo_GetADFDuplexCount());
    }
    Vexo_CloseDevice();
    return info;
}

void ScanThread::ResetCount() {
    if (m_index < 0 || Vexo_OpenSaneDevice(m_index) != Vexo_STATUS_GOOD) return;
    if (Vexo_FetchOptions() == Vexo_STATUS_GOOD) {
        Vexo_ResetRollerCount();
        Vexo_ResetPadScanCount();
    }
    Vexo_CloseDevice();
}
