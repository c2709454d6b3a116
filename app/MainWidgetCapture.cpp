/* The document-camera window's capture routine and saved-file naming. */
#include <QDebug>
#include <QFileInfo>

#include "BarcodeReader.h"
#include "CaptureList.h"
#include "CaptureNaming.h"
#include "CombineForm.h"
#include "MainWidget.h"
#include "Messages.h"
#include "ui_MainWidget.h"
#include "videoDeviceOperate.h"

namespace {
const QString kSaveFailed = QStringLiteral("文件保存失败，请检查保存路径！");
}  // namespace

QString MainWidget::GetBarCode(QString path) { return ReadBarcodeText(path); }

void MainWidget::on_btnCapture_clicked() {
    if (hasOpenedCam) CaptureImage();
}

bool MainWidget::HasSaveFolder() {
    const QString folder = ui->tbPath->text();
    if (!folder.isEmpty() && QFileInfo(folder).isDir()) return true;
    ShowWarning(this, QStringLiteral("未设置文件保存路径或路径不存在，请重新设置！"));
    return false;
}

// Counts up until a name is free, taking the number and the clock anew on each pass. If numbers 5
// and 6 are taken and captureCount is 4, it returns the path for 7 and leaves captureCount at 7. A
// caller whose save then fails must restore the count itself.
QString MainWidget::NextCapturePath() {
    if (!HasSaveFolder()) return {};
    QString path;
    do {
        ++captureCount;
        path = CapturePath(ui->tbPath->text(), ui->tbPre->text(),
                           CaptureStem(ui->rbtnTimeName->isChecked(), captureCount, QDateTime::currentDateTime()),
                           ui->cmbFormat->currentText());
    } while (QFileInfo::exists(path));
    return path;
}

void MainWidget::ListCapture(const QString& path) {
    ui->listWidget->addItem(NewCaptureItem(path, QPixmap(path)));
    ui->listWidget->setCurrentRow(ui->listWidget->count() - 1);
}

void MainWidget::ShowCount() { ui->lcdCount->display(ui->listWidget->count()); }

// captureFlag, set by the caller's mode, decides where a saved file goes: 1 lists it, 2 lists it
// and continues the series, 3 names it after its barcode first, 4 and 5 hand it to the companion
// window instead of listing it.
void MainWidget::CaptureImage() {
    ui->btnCapture->setEnabled(false);
    const int countBefore = captureCount;
    QString path = NextCapturePath();
    // No count to restore here: the path is empty only when the folder check failed, before the
    // number was raised.
    if (path.isEmpty()) {
        ui->btnCapture->setEnabled(true);
        return;
    }
    if (videoOperate->CaptureFile(path) != 1) {
        // Nothing is listed or handed on, and the running number is unchanged.
        captureCount = countBefore;
        ShowWarning(this, kSaveFailed);
    } else if (captureFlag == 1 || captureFlag == 2 || captureFlag == 3) {
        if (captureFlag == 3) {
            // The barcode text is reduced to a usable file name first; an empty result or "0",
            // meaning no barcode, keeps the numbered name. So does a failed rename, for instance
            // when that barcode's file already exists.
            const QString stem = SafeFileStem(GetBarCode(path));
            if (!stem.isEmpty() && stem != QLatin1String("0")) {
                qDebug() << stem;
                const QString named = ui->tbPath->text() + "/" + stem + "." + ui->cmbFormat->currentText();
                if (RenameNoReplace(path, named)) path = named;
            }
        }
        ListCapture(path);
        // Reached only after a successful save: the dialog counts the picture, then the manager is
        // armed for the next page.
        if (captureFlag == 2) {
            emit SerCapSuccess();
            emit SetSerCapture(true);
        }
    } else if (captureFlag == 4 || captureFlag == 5) {
        // The companion runs its slot within this emit, so combineFull may change before the
        // button's state is chosen below.
        emit SendCaptureFileName(path);
    }
    ShowCount();
    // A full merge window takes no third picture.
    ui->btnCapture->setEnabled(!(combineOpened && combineFull));
}

void MainWidget::ReceiveCombineResult(QImage image) {
    // An empty image means there is nothing to save; only the mode is reset.
    if (image.width() > 0 && image.height() >= 1) {
        // The merged image takes the next free name, as a capture does, so an
        // earlier file of the same name is never replaced.
        const int countBefore = captureCount;
        const QString path = NextCapturePath();
        bool saved = false;
        // An empty path was already reported by the folder check, so no second warning follows.
        if (!path.isEmpty()) {
            saved = image.save(path);
            if (saved) {
                ListCapture(path);
            } else {
                captureCount = countBefore;
                ShowWarning(this, kSaveFailed);
            }
        }
        // Unsaved, the merge keeps its two captured files.
        if (!saved && combine) combine->KeepCaptures();
        ShowCount();
    }
    // Leaves the collecting mode whether or not the image was saved. The merge window is not
    // deleted here because it is the sender of the signal being handled; the next merge or the
    // destructor frees it.
    SetModeButtonsEnabled(true);
    captureFlag = 1;
    combineOpened = false;
    combineFull = false;
    ui->btnCapture->setEnabled(true);
    Disconnect(companionConnections);
}
