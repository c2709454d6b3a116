/*
 * Gathers page images in a thumbnail list and writes them into one document on request. The window
 * ends in one of two ways, and the written flag tells closeEvent which: after a successful write
 * the result has already been announced, otherwise closing must first be agreed by the list and
 * then reports an empty name.
 */
#include "pdfmerge.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>

#include "Messages.h"
#include "ThumbnailList.h"
#include "combineimage2pfdorofd.h"
#include "ui_pdfmerge.h"

PDFMerge::PDFMerge(QWidget* parent) : QWidget(parent), ui(new Ui::PDFMerge) {
    // Must come first, as it creates the list widget that the thumbnail list wraps.
    ui->setupUi(this);
    pages = new ThumbnailList(ui->listWidget, QSize(260, 185), true);
    pages->ConnectMenu(this);
}

PDFMerge::~PDFMerge() { delete ui; }

void PDFMerge::GetFileName(QString fileName) { pages->Add(fileName); }

void PDFMerge::on_listWidget_customContextMenuRequested(const QPoint& pos) { pages->ShowMenu(pos); }

void PDFMerge::rotateLeft() { pages->Rotate(-90); }

void PDFMerge::rotateRight() { pages->Rotate(90); }

void PDFMerge::deleteItem() { pages->DeleteCurrent(); }

void PDFMerge::clearItems() { pages->Clear(); }

void PDFMerge::on_pushButton_clicked() {
    const QStringList paths = pages->Paths();
    if (paths.isEmpty()) {
        ShowWarning(this, QStringLiteral("图片数量不足，无法合成PDF/OFD文件！"));
        return;
    }
    const bool pdf = ui->cmbFormat->currentIndex() == 0;
    QString name = pdf ? QFileDialog::getSaveFileName(this, QStringLiteral("PDF文件保存位置"), QString(),
                                                      QStringLiteral("PDF文件 (*.pdf)"))
                       : QFileDialog::getSaveFileName(this, QStringLiteral("OFD文件保存位置"), QString(),
                                                      QStringLiteral("OFD文件 (*.ofd)"));
    if (name.isEmpty()) return;
    const QString extension = pdf ? QStringLiteral(".pdf") : QStringLiteral(".ofd");
    // The comparison ignores case: "scan" becomes "scan.pdf", while "Scan.PDF" is kept.
    if (!name.toLower().endsWith(extension)) name += extension;

    // The writer takes the pages as one text, in list order, separated by '|'.
    const QString images = paths.join(QLatin1Char('|'));
    QApplication::setOverrideCursor(Qt::WaitCursor);
    CombineImage2PFDOrOFD writer;
    const int result = pdf ? writer.Images2PDF(images, name, ui->ckbDouble->isChecked())
                           : writer.Images2OFD(images, name, ui->ckbDouble->isChecked());
    QApplication::restoreOverrideCursor();
    if (result != 1) {
        // The captures stay, so the user can try another place or format.
        ShowWarning(this, QStringLiteral("文件生成失败（%1），拍摄的图片已保留，请检查保存位置后重试！").arg(result));
        return;
    }
    // The document itself was written, so this warns and carries on as a success.
    if (!writer.TextLayerLeftOut().isEmpty())
        ShowWarning(this, QStringLiteral("文件已生成，但未添加文字层：") + writer.TextLayerLeftOut());
    emit MergeResult(name);
    pages->Clear();
    // Has to be set before close(), which runs closeEvent; otherwise a second, empty MergeResult
    // would follow the real one.
    written = true;
    close();
}

void PDFMerge::on_btnClose_clicked() { close(); }

void PDFMerge::closeEvent(QCloseEvent* event) {
    if (written) {
        // Reset so that the next closing of the same window object goes through the list again.
        written = false;
        event->accept();
        return;
    }
    // A false return keeps the window open and sends no signal.
    if (!pages->ClearForClosing()) {
        event->ignore();
        return;
    }
    event->accept();
    emit MergeResult(QString());
}
