/* The scanner window's page list: thumbnails of the saved pages, turning,
 * deleting and clearing their files, opening one in the desktop's viewer and
 * merging all of them into a PDF or OFD document. */
#include <QCursor>
#include <QDebug>
#include <QFileDialog>
#include <QFileInfo>
#include <QListWidgetItem>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>

#include "CaptureList.h"
#include "Messages.h"
#include "scanThread.h"
#include "scannerform.h"
#include "combineimage2pfdorofd.h"
#include "ui_scannerform.h"

namespace {
// The box that a thumbnail has to fit, not its exact size. Keeping the aspect ratio, a page of
// 1654 x 2339 pixels becomes 127 x 180.
const QSize kPageEntrySize(195, 180);
}  // namespace

void ScannerForm::ReciveImage(QImage image, QString fileName) {
    // Converted here and not in the scan thread, because a QPixmap belongs to the GUI thread.
    const QPixmap thumbnail =
        QPixmap::fromImage(image.scaled(kPageEntrySize, Qt::KeepAspectRatio, Qt::FastTransformation));
    // A page without a file could not be saved: the list keeps the page itself.
    ui->listWidget->addItem(fileName.isEmpty() ? NewUnsavedItem(image, scanthread->saveProblem(), kPageEntrySize)
                                               : NewCaptureItem(fileName, thumbnail, kPageEntrySize));
    ui->listWidget->setCurrentRow(ui->listWidget->count() - 1);
    // Called for saved and unsaved pages alike, after the page is in the list and saveProblem()
    // has been read for it.
    scanthread->next();
}

void ScannerForm::on_listWidget_customContextMenuRequested(const QPoint& pos) {
    // The actions carry no argument, so the entry under the mouse is kept in curItem for them. A
    // click on empty space sets it to null, and no menu opens.
    curItem = ui->listWidget->itemAt(pos);
    if (!curItem) return;
    QMenu menu(this);
    // UnsavedPage gives a null image for an entry that has a file. An unsaved page is offered
    // saving in place of turning, as turning works on the file.
    const bool unsaved = !UnsavedPage(curItem).isNull();
    if (unsaved) {
        menu.addAction(QStringLiteral("保存页面…"), this, &ScannerForm::saveItem);
    } else if (!curItem->toolTip().contains(QLatin1String("pdf"))) {
        menu.addAction(QStringLiteral("左旋转"), this, &ScannerForm::rotateLeft);
        menu.addAction(QStringLiteral("右旋转"), this, &ScannerForm::rotateRight);
    }
    menu.addAction(QStringLiteral("删除"), this, &ScannerForm::deleteItem);
    menu.addAction(QStringLiteral("清空"), this, &ScannerForm::clearItems);
    menu.addAction(QStringLiteral("合并成PDF"), this, &ScannerForm::mergePDF);
    menu.addAction(QStringLiteral("合并成双层PDF"), this, &ScannerForm::mergePDFDouble);
    menu.addAction(QStringLiteral("合并成OFD"), this, &ScannerForm::mergeOFD);
    menu.addAction(QStringLiteral("合并成双层OFD"), this, &ScannerForm::mergeOFDDouble);
    menu.exec(QCursor::pos());
}

void ScannerForm::rotateLeft() {
    // The angle is in degrees, negative for a turn to the left.
    if (curItem) RotateListedFile(curItem, -90, kPageEntrySize);
}

void ScannerForm::rotateRight() {
    if (curItem) RotateListedFile(curItem, 90, kPageEntrySize);
}

void ScannerForm::saveItem() {
    if (!curItem || UnsavedPage(curItem).isNull()) return;
    QString file = QFileDialog::getSaveFileName(this, QStringLiteral("页面保存位置"), currentSaveDir,
                                                QStringLiteral("图像文件 (*.%1)").arg(m_format));
    if (file.isEmpty()) return;
    // A name without a suffix gets the format from the last GetScanConfig: "page" becomes
    // "page.jpg" when that is jpg, while "page.png" is kept as typed.
    if (QFileInfo(file).suffix().isEmpty()) file += QLatin1Char('.') + m_format;
    QString error;
    if (!SaveUnsavedPage(curItem, file, &error))
        ShowWarning(this, QStringLiteral("页面保存失败（%1: %2），页面仍保留在列表中。").arg(file, error));
}

void ScannerForm::deleteItem() {
    if (!curItem) return;
    // Once the entry is deleted, curItem must not point to it any longer, or a later turn, save or
    // delete would use a freed item. After a failure it is kept.
    if (DeleteListedFile(ui->listWidget, curItem))
        curItem = nullptr;
    else
        ShowWarning(this, QStringLiteral("文件删除失败，可能文件已经被删除！"));
}

void ScannerForm::clearItems() {
    ClearListedFiles(ui->listWidget);
    curItem = nullptr;
}

void ScannerForm::on_listWidget_doubleClicked(const QModelIndex&) {
    QListWidgetItem* current = ui->listWidget->currentItem();
    // An unsaved page has no file to open, so a double click offers to save it. saveItem works on
    // curItem, which is set here because no context menu has chosen it.
    if (current && !UnsavedPage(current).isNull()) {
        curItem = current;
        saveItem();
        return;
    }
    const QString path = CurrentListedFile(this, ui->listWidget);
    if (path.isEmpty()) return;
    // One argument, no shell: the path is never read as a command.
    QProcess::startDetached(QStringLiteral("xdg-open"), {path});
}

void ScannerForm::mergePDF() { mergeImage2FormatFile(0, false); }
void ScannerForm::mergePDFDouble() { mergeImage2FormatFile(0, true); }
void ScannerForm::mergeOFD() { mergeImage2FormatFile(1, false); }
void ScannerForm::mergeOFDDouble() { mergeImage2FormatFile(1, true); }

// Merges the whole list, whichever entry the menu was opened on. Type 0 makes a PDF and 1 an OFD;
// ocr asks the writer for the two-layer form.
void ScannerForm::mergeImage2FormatFile(int type, bool ocr) {
    const QString kind = type == 0 ? QStringLiteral("PDF") : QStringLiteral("OFD");
    if (ui->listWidget->count() == 0) {
        ShowWarning(this, QStringLiteral("图片数量不足，无法合成PDF/OFD文件！"));
        return;
    }
    // The writer gets file paths, which an unsaved page does not have. The check comes before the
    // file dialog, so the user does not choose a name for a merge that cannot run.
    for (int i = 0; i < ui->listWidget->count(); ++i) {
        if (!UnsavedPage(ui->listWidget->item(i)).isNull()) {
            ShowWarning(this, QStringLiteral("列表中有未保存的页面，请先右键选择“保存页面…”保存后再合并！"));
            return;
        }
    }
    const QString suffix = type == 0 ? QStringLiteral(".pdf") : QStringLiteral(".ofd");
    QString file = QFileDialog::getSaveFileName(this, QStringLiteral("%1文件保存位置").arg(kind), QString(),
                                                QStringLiteral("%1文件 (*%2)").arg(kind, suffix));
    if (file.isEmpty()) return;
    // The comparison ignores case: "Doc.PDF" stays as it is, "doc" becomes "doc.pdf" and "doc.jpg"
    // becomes "doc.jpg.pdf".
    if (!file.toLower().endsWith(suffix)) file += suffix;
    QStringList paths;
    // The tool tip of a saved entry holds its path. Paths are taken in list order and joined with
    // '|', as in "a.jpg|b.jpg", so the list order is the page order.
    for (int i = 0; i < ui->listWidget->count(); ++i) paths << ui->listWidget->item(i)->toolTip();
    const QString joined = paths.join('|');
    qDebug() << joined << ":" << file;
    CombineImage2PFDOrOFD writer;
    const int result = type == 0 ? writer.Images2PDF(joined, file, ocr) : writer.Images2OFD(joined, file, ocr);
    QString text = result == 1 ? QStringLiteral("%1合并成功！").arg(kind) : QStringLiteral("%1合并失败！").arg(kind);
    // A merge can succeed and still lack text on some pages; the writer's account of them is then
    // added to the success message.
    if (result == 1 && !writer.TextLayerLeftOut().isEmpty())
        text += QStringLiteral("\n未添加文字层：") + writer.TextLayerLeftOut();
    QMessageBox::information(this, QStringLiteral("提示"), text, QMessageBox::Ok);
}
