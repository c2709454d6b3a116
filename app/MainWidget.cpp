/*
 * Runs the camera preview and keeps the settings panel and the stored settings in step.
 * StarRunVideo opens a camera through videoOperate, then StartFrameProduceThread connects a new
 * frame thread to the preview label and to the manager. hasOpenedCam and frameProduce together
 * tell the other methods whether there is a stream to act on. The thread is ended before the
 * camera is switched, changed or stopped. IsInitialing silences change handlers while the code
 * itself fills the lists.
 */
#include "MainWidget.h"

#include <QCloseEvent>
#include <QDebug>
#include <QFileDialog>
#include <QFileInfo>
#include <QImageWriter>
#include <QStandardPaths>
#include <QThread>

#include "CombineForm.h"
#include "FrameProduceThread.h"
#include "SeriesCaptureDialog.h"
#include "VideoShowLabel.h"
#include "ui_MainWidget.h"
#include "videoDeviceOperate.h"
#include "pdfmerge.h"

namespace {
const QString kGroup = QStringLiteral("Vexo");
}  // namespace

MainWidget::MainWidget(QWidget* parent) : QWidget(parent), ui(new Ui::MainWidget) {
    ui->setupUi(this);
    // The manager must exist before InitalWidgets, since restoring the colour setting can fire a
    // handler that writes to it. The camera starts last because starting it reads the restored cut
    // type.
    videoOperate = new videoDeviceOperate();
    InitalWidgets();
    StarRunVideo(0);
}

MainWidget::~MainWidget() {
    // A window destroyed while its camera runs must not leave the frame
    // thread feeding deleted objects.
    StopVideo();
    // combine and pdfMerg are built without a parent, so Qt would not free them. Those never
    // opened are still null, which delete accepts.
    delete combine;
    delete pdfMerg;
    delete sc;
    delete videoOperate;
    delete lbVideo;
    delete ui;
}

void MainWidget::InitalWidgets() {
    IsInitialing = true;
    lbVideo = new VideoShowLabel(this);
    lbVideo->setGeometry(330, 90, 640, 480);
    lbVideo->setStyleSheet(
        QStringLiteral("background-color: rgb(128, 128, 128);border:1px solid rgb(90,90,90);"));
    lbVideo->ResetPos();

    // Filling a list fires its change handler; the stored value read before
    // is written back so that filling never changes a setting.
    const int color = settings.Get(kGroup, "colorType").toInt();
    settings.Set(kGroup, "colorType", color);
    QStringList formats;
    for (const QByteArray& format : QImageWriter::supportedImageFormats())
        formats << QString::fromLatin1(format).toLower();
    const int format = settings.Get(kGroup, "formatType").toInt();
    ui->cmbFormat->addItems(formats);
    // Adding items to the empty list selects row 0, and the format handler stores that 0 even
    // during initialisation. With a stored value of 3, this line puts the 3 back.
    settings.Set(kGroup, "formatType", format);
    const int cut = settings.Get(kGroup, "cutType").toInt();
    settings.Set(kGroup, "cutType", cut);
    IsInitialing = false;

    // Runs after the flag is cleared, so that the handlers take effect: a restored colour reaches
    // videoOperate, and the restored texts reach filePre and currentSaveDir.
    InitalConfig();
    ui->listWidget->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

void MainWidget::InitalConfig() {
    ui->cmbColor->setCurrentIndex(settings.Get(kGroup, "colorType").toInt());
    ui->cmbFormat->setCurrentIndex(settings.Get(kGroup, "formatType").toInt());
    ui->cmbCutType->setCurrentIndex(settings.Get(kGroup, "cutType").toInt());
    ui->tbPre->setText(settings.Get(kGroup, "pre").toString());
    const QString path = settings.Get(kGroup, "savePath").toString();
    // Setting the text fires on_tbPath_textChanged, so the desktop fallback is stored as savePath
    // too.
    ui->tbPath->setText(path.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::DesktopLocation)
                                       : path);
    if (settings.Get(kGroup, "nameType").toBool())
        ui->rbtnTimeName->setChecked(true);
    else
        ui->rbtnOrderName->setChecked(true);
}

void MainWidget::on_cmbColor_currentIndexChanged(int index) {
    if (IsInitialing) return;
    videoOperate->colorType = index;
    settings.Set(kGroup, "colorType", index);
}

void MainWidget::on_cmbFormat_currentIndexChanged(int index) { settings.Set(kGroup, "formatType", index); }

void MainWidget::on_cmbCutType_currentIndexChanged(int index) {
    if (!IsInitialing) {
        settings.Set(kGroup, "cutType", index);
        // A choice made while no camera runs is not lost: StartFrameProduceThread reads the list
        // itself at the next start.
        if (hasOpenedCam && frameProduce) {
            frameProduce->autoCrop = (index == 0);
            videoOperate->ChangeCutMode(index);
        }
    }
    lbVideo->cutType = index;
}

void MainWidget::on_tbPre_textChanged(const QString& text) {
    settings.Set(kGroup, "pre", text);
    filePre = text;
}

void MainWidget::on_tbPath_textChanged(const QString& text) {
    settings.Set(kGroup, "savePath", text);
    currentSaveDir = text;
}

void MainWidget::on_rbtnTimeName_toggled(bool) {
    settings.Set(kGroup, "nameType", ui->rbtnTimeName->isChecked());
}

void MainWidget::on_cmbDevice_currentIndexChanged(int) {
    if (IsInitialing) return;
    StarRunVideo(ui->cmbDevice->currentIndex());
}

void MainWidget::on_cmbResolution_currentIndexChanged(int index) {
    if (IsInitialing || !hasOpenedCam || !frameProduce) return;
    // Stopping deletes the thread object that holds this value, and the new one would derive its
    // own from the cut list, so it is carried over by hand.
    const bool autoCrop = frameProduce->autoCrop;
    StopFrameProduceThread();
    if (videoOperate->ChangeResolution(index) == 1) {
        StartFrameProduceThread();
        frameProduce->autoCrop = autoCrop;
    } else {
        // The manager has closed the camera: the window treats it as closed.
        hasOpenedCam = false;
    }
}

void MainWidget::StarRunVideo(int index) {
    // hasOpenedCam still describes the previous camera here. It must not be cleared earlier, or
    // the stop would return at once and leave the old thread running.
    StopFrameProduceThread();
    // Index 0 takes StartRunMain; 1, 2 or another non-zero index takes StartRunSub.
    const int started = index != 0 ? videoOperate->StartRunSub() : videoOperate->StartRunMain();
    if (started == 1) {
        hasOpenedCam = true;
        StartFrameProduceThread();
        getVideoResolutions();
    } else {
        hasOpenedCam = false;
    }
}

void MainWidget::getVideoResolutions() {
    // The camera is open and its thread exists by now, so this flag alone keeps clearing and
    // filling the list from firing a resolution change that would restart the stream.
    IsInitialing = true;
    ui->cmbResolution->clear();
    ui->cmbResolution->addItems(videoOperate->GetResolutions(videoOperate->currentRunIndex));
    IsInitialing = false;
}

void MainWidget::StartFrameProduceThread() {
    frameProduce = new FrameProduceThread();
    // The handles are kept because the last connection runs from the label to the manager.
    // Deleting the thread would not remove it, and after each restart one manual selection would
    // reach the manager once more.
    frameConnections = {
        connect(frameProduce, &FrameProduceThread::sendFrameImage, lbVideo, &VideoShowLabel::ShowVideo),
        connect(frameProduce, SIGNAL(sendFramePointsAndAngle(Mat, RotatedRect, Point2f, float)), videoOperate,
                SLOT(reciveROIMat(Mat, RotatedRect, Point2f, float))),
        connect(frameProduce, SIGNAL(sendStreamStop()), videoOperate, SLOT(reciveStreamStop())),
        connect(frameProduce, &FrameProduceThread::sendHullPoints, lbVideo, &VideoShowLabel::ReceiveHullPoints),
        connect(lbVideo, SIGNAL(sendManualHullPoint(QPointF, QPointF, QPointF, QPointF)), videoOperate,
                SLOT(reciveManulHullPoints(QPointF, QPointF, QPointF, QPointF))),
    };
    // Automatic cropping needs both the main-head device type and row 0 of the cut list: that pair
    // gives autoCrop true and cut mode 0, while another device or row gives false and mode 1. Both
    // are set before the thread starts, so its first frame already sees them.
    const bool mainHead = videoOperate->GetDeviceType(videoOperate->currentRunIndex) == kCameraMainHead;
    const bool autoCrop = mainHead && ui->cmbCutType->currentIndex() == 0;
    frameProduce->autoCrop = autoCrop;
    videoOperate->ChangeCutMode(autoCrop ? 0 : 1);
    frameProduce->start();
}

void MainWidget::StopFrameProduceThread() {
    if (!hasOpenedCam || !frameProduce) return;
    if (frameProduce->isRunning()) {
        // wait blocks until the thread has really ended; deleting a QThread that still runs would
        // abort the program.
        frameProduce->stop();
        frameProduce->quit();
        frameProduce->wait();
        videoOperate->ChangeCutMode(1);
    }
    Disconnect(frameConnections);
    delete frameProduce;
    frameProduce = nullptr;
    // Replaces the last frame with black at the label's starting size and sets the four corner
    // points to the origin, so that nothing of the ended stream stays in the preview.
    QImage black(640, 480, QImage::Format_RGB888);
    black.fill(Qt::black);
    lbVideo->ShowVideo(black);
    lbVideo->ReceiveHullPoints(QPointF(0, 0), QPointF(0, 0), QPointF(0, 0), QPointF(0, 0));
    lbVideo->ResetPos();
}

void MainWidget::StopVideo() {
    // A repeated call returns here, so the close button and the destructor can both stop the
    // video.
    if (!hasOpenedCam) return;
    // The order matters: the frame thread ends first, then the calling thread pauses for half a
    // second, and the camera is stopped last, when no frame thread uses it.
    StopFrameProduceThread();
    QThread::msleep(500);
    videoOperate->StopRunVideo();
    hasOpenedCam = false;
}

void MainWidget::Disconnect(QList<QMetaObject::Connection>& connections) {
    for (const QMetaObject::Connection& c : connections) disconnect(c);
    // Emptied so that the list can take the next set; disconnecting an empty list does nothing.
    connections.clear();
}

void MainWidget::RotateBy(int quarterTurns) {
    if (!hasOpenedCam || !frameProduce) return;
    // Keeps the turn count in 0 to 3. A left turn is passed as 3, not -1, because % keeps the sign
    // in C++: from 0, (0 + 3) % 4 gives 3, whereas (0 - 1) % 4 would give -1.
    rotateType = (rotateType + quarterTurns) % 4;
    frameProduce->RotatedVideo(rotateType);
    lbVideo->Rotate(rotateType);
}

void MainWidget::on_btnRotateLeft_clicked() { RotateBy(3); }
void MainWidget::on_btnRotateRight_clicked() { RotateBy(1); }
void MainWidget::on_btnZoomIn_clicked() { lbVideo->Zoom(0); }
void MainWidget::on_btnZoomOut_clicked() { lbVideo->Zoom(1); }
void MainWidget::on_pushButton_3_clicked() { showMinimized(); }

void MainWidget::on_btnChoosePath_clicked() {
    const QString caption = QStringLiteral("选择保存目录");
    const QString dir = QFileDialog::getExistingDirectory(this, caption, currentSaveDir, QFileDialog::ShowDirsOnly);
    qDebug() << caption << dir;
    // A cancelled dialog returns an empty string and the folder stays as it was. A new one is
    // stored through the text box's change handler.
    if (!dir.isEmpty() && QFileInfo(dir).isDir()) currentSaveDir = dir;
    ui->tbPath->setText(currentSaveDir);
}

void MainWidget::on_btnClose_clicked() {
    // The companions have no parent, so closing this window would leave them on screen. The flags
    // guard the pointers, which are null before first use.
    if (combineOpened) combine->close();
    if (pdfOpened) pdfMerg->close();
    if (hasOpenedCam) StopVideo();
    close();
}

void MainWidget::closeEvent(QCloseEvent* event) {
    // Tells the launcher that the window is gone, so that its button builds a new one.
    emit Closed();
    event->accept();
}

void MainWidget::mousePressEvent(QMouseEvent* event) { drag.press(this, event); }

void MainWidget::mouseMoveEvent(QMouseEvent* event) {
    if (!drag.move(this, event)) return;
    // Keeps the companion two pixels from the right edge: with x 100 and width 1200 it goes to
    // 1302.
    if (combineOpened) combine->move(x() + width() + 2, y());
    if (pdfOpened) pdfMerg->move(x() + width() + 2, y());
}

void MainWidget::mouseReleaseEvent(QMouseEvent*) { drag.release(this); }
