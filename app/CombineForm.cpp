#include "CombineForm.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QPainter>

#include "Messages.h"
#include "ThumbnailList.h"
#include "ui_CombineForm.h"

CombineForm::CombineForm(QWidget* parent) : QWidget(parent), ui(new Ui::CombineForm) {
    ui->setupUi(this);
    pictures = new ThumbnailList(ui->listWidget, QSize(260, 180), false);
    pictures->ConnectMenu(this);
}

CombineForm::~CombineForm() { delete ui; }

void CombineForm::GetFileName(QString fileName) {
    if (pictures->FileCount() >= 2) return;  // full: the file stays untracked
    pictures->Add(fileName);
    if (pictures->FileCount() == 2) emit FileIsFull(true);
}

void CombineForm::on_listWidget_customContextMenuRequested(const QPoint& pos) { pictures->ShowMenu(pos); }

void CombineForm::rotateLeft() { pictures->Rotate(-90); }

void CombineForm::rotateRight() { pictures->Rotate(90); }

void CombineForm::deleteItem() {
    pictures->DeleteCurrent();
    if (pictures->FileCount() < 2) emit FileIsFull(false);
}

void CombineForm::clearItems() {
    pictures->Clear();
    emit FileIsFull(false);
}

QImage CombineForm::CombineImage(const QString& img1, const QString& img2, int type) {
    if (!QFileInfo::exists(img1) || !QFileInfo::exists(img2)) return QImage();
    const QImage a(img1), b(img2);
    if (a.isNull() || b.isNull()) return QImage();
    const bool horizontal = type != 0;
    const QSize size = horizontal ? QSize(a.width() + b.width(), qMax(a.height(), b.height()))
                                  : QSize(qMax(a.width(), b.width()), a.height() + b.height());
    QImage canvas(size, QImage::Format_RGB888);
    canvas.fill(Qt::white);  // the area neither picture covers
    QPainter painter(&canvas);
    painter.drawImage(0, 0, a);
    painter.drawImage(horizontal ? QPoint(a.width(), 0) : QPoint(0, a.height()), b);
    painter.end();
    return canvas;
}

void CombineForm::on_pushButton_clicked() {
    const QStringList paths = pictures->Paths();
    if (paths.size() < 2) {
        ShowWarning(this, QStringLiteral("图片数量不足，无法合并！"));
        return;
    }
    const QImage out = CombineImage(paths[0], paths[1], ui->radioButton->isChecked() ? 0 : 1);
    if (out.isNull()) {
        // A vanished or unreadable picture: the other capture stays.
        pictures->DropMissing();
        if (pictures->FileCount() < 2) emit FileIsFull(false);
        ShowWarning(this, QStringLiteral("图片文件已不存在或无法读取，无法合并！"));
        return;
    }
    emit FileIsFull(false);
    keepCaptures = false;
    emit CombineResult(out);
    if (keepCaptures)
        ui->listWidget->clear();  // the files stay where the camera saved them
    else
        pictures->Clear();
    merged = true;
    close();
}

void CombineForm::KeepCaptures() { keepCaptures = true; }

void CombineForm::on_btnClose_clicked() { close(); }

void CombineForm::closeEvent(QCloseEvent* event) {
    if (merged) {
        merged = false;
        event->accept();
        return;
    }
    if (!pictures->ClearForClosing()) {
        event->ignore();
        return;
    }
    event->accept();
    emit FileIsFull(false);
    emit CombineResult(QImage());
}
