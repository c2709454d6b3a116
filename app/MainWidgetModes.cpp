/* The document-camera window's capture modes beyond the single capture:
 * barcode naming, merged capture, PDF/OFD collection and series capture. */
#include <QGuiApplication>
#include <QScreen>

#include "CaptureList.h"
#include "CombineForm.h"
#include "MainWidget.h"
#include "Messages.h"
#include "SeriesCaptureDialog.h"
#include "ui_MainWidget.h"
#include "videoDeviceOperate.h"
#include "pdfmerge.h"

void MainWidget::on_btnBarCodeCapture_clicked() {
    if (!hasOpenedCam) return;
    // The mode holds for this one capture. CaptureImage reads the flag before it returns, so plain
    // captures list their files again afterwards.
    captureFlag = 3;
    CaptureImage();
    captureFlag = 1;
}

void MainWidget::SetModeButtonsEnabled(bool enabled) {
    // btnCapture is left out because it goes on feeding the companion window while these modes are
    // locked.
    for (QPushButton* button : {ui->btnCaptureCard, ui->btnBarCodeCapture, ui->btnSerierCapture, ui->btnCapturePDF})
        button->setEnabled(enabled);
}

void MainWidget::BeginCollecting(int mode, bool& opened) {
    captureFlag = mode;
    // opened refers to combineOpened or pdfOpened, which make the companion follow and close with
    // this window. The companion's result signal ends the mode.
    opened = true;
    SetModeButtonsEnabled(false);
}

void MainWidget::PlaceCompanion(QWidget* companion) {
    // Set before show, because changing the flags of a visible window hides it.
    companion->setWindowFlags(Qt::FramelessWindowHint | Qt::Tool);
    const int available = QGuiApplication::primaryScreen()->availableGeometry().width();
    // If the companion does not fit on the right, this window moves left just far enough. With
    // 1920 available, this window at x 700 and 1200 wide and a companion of 400, only 20 remain,
    // so it moves to 1920 - 1602 = 318. The companion then starts at 1520 and ends at 1920.
    if (companion->width() > available - (width() + x()))
        move(available - (companion->width() + width() + 2), y());
    companion->show();
    companion->move(x() + width() + 2, y());
}

void MainWidget::on_btnCaptureCard_clicked() {
    if (!hasOpenedCam) return;
    BeginCollecting(4, combineOpened);
    combineFull = false;
    delete combine;  // the window of an earlier merge
    combine = new CombineForm(nullptr);
    // The previous handles were disconnected when the last mode ended, and the mode buttons stay
    // disabled until then, so this assignment drops no live connection.
    companionConnections = {
        connect(this, &MainWidget::SendCaptureFileName, combine, &CombineForm::GetFileName),
        connect(combine, &CombineForm::FileIsFull, this, &MainWidget::ReceiveCombineStatus),
        connect(combine, &CombineForm::CombineResult, this, &MainWidget::ReceiveCombineResult),
    };
    PlaceCompanion(combine);
}

void MainWidget::ReceiveCombineStatus(bool full) {
    // Remembered as well as applied, because CaptureImage sets the button again at the end of a
    // capture.
    combineFull = full;
    ui->btnCapture->setEnabled(!full);
}

void MainWidget::on_btnCapturePDF_clicked() {
    if (!hasOpenedCam) return;
    BeginCollecting(5, pdfOpened);
    delete pdfMerg;  // the window of an earlier collection
    pdfMerg = new PDFMerge(nullptr);
    companionConnections = {
        connect(this, &MainWidget::SendCaptureFileName, pdfMerg, &PDFMerge::GetFileName),
        connect(pdfMerg, &PDFMerge::MergeResult, this, &MainWidget::ReceiveMergeResult),
    };
    PlaceCompanion(pdfMerg);
}

void MainWidget::ReceiveMergeResult(QString path) {
    SetModeButtonsEnabled(true);
    captureFlag = 1;
    pdfOpened = false;
    Disconnect(companionConnections);
    // An empty path means no document was made: the mode has been reset and nothing is listed.
    if (path.isEmpty()) return;
    const QString lower = path.toLower();
    // A document gets a fixed logo as its list picture; with another ending the picture stays
    // null.
    QPixmap picture;
    if (lower.endsWith(QLatin1String("pdf")))
        picture.load(QStringLiteral(":/images/pdfLogo.png"));
    else if (lower.endsWith(QLatin1String("ofd")))
        picture.load(QStringLiteral(":/images/opdformat.png"));
    ui->listWidget->addItem(NewCaptureItem(path, picture));
    ui->listWidget->setCurrentRow(ui->listWidget->count() - 1);
    ShowCount();
}

void MainWidget::on_btnSerierCapture_clicked() {
    if (!hasOpenedCam) return;
    // Checked before the dialog and its connections exist, so a refusal leaves nothing to undo.
    if (ui->cmbCutType->currentIndex() == 1) {
        ShowWarning(this, QStringLiteral("原图模式下无法进行自动检测连拍！"));
        return;
    }
    sc = new SeriesCaptureDialog(this);
    // Direct delivery: the capture and the re-arm must run inside the
    // manager's CanCapture emission, before it marks the page as used.
    seriesConnections = {
        connect(videoOperate, SIGNAL(CanCapture()), this, SLOT(CanCapture()), Qt::DirectConnection),
        connect(videoOperate, SIGNAL(FrameAdd(int)), sc, SLOT(FrameCount(int)), Qt::DirectConnection),
        connect(sc, SIGNAL(SetSerCapture(bool)), videoOperate, SLOT(SetSerCapCheck(bool)), Qt::DirectConnection),
        connect(sc, SIGNAL(SetSerCapture(bool)), this, SLOT(StopSerCap(bool)), Qt::DirectConnection),
        connect(this, SIGNAL(SetSerCapture(bool)), videoOperate, SLOT(SetSerCapCheck(bool)), Qt::DirectConnection),
        connect(this, SIGNAL(SerCapSuccess()), sc, SLOT(CaptureSuccess()), Qt::DirectConnection),
    };
    sc->setWindowFlags(Qt::FramelessWindowHint | Qt::Dialog);
    sc->setModal(true);
    sc->show();
    sc->move(x() + 330, y() + 90);
    // The first arming comes last, when the connections that carry it and its answer exist.
    emit SetSerCapture(true);
}

void MainWidget::CanCapture() {
    captureFlag = 2;
    CaptureImage();
    captureFlag = 1;
}

void MainWidget::StopSerCap(bool on) {
    // Ends the series, so later signals from the manager no longer trigger captures. A true value
    // leaves the connections in place.
    if (!on) Disconnect(seriesConnections);
}
