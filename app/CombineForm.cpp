#include "CombineForm.h"

#include <QCloseEvent>
#include <QFile>
#include <QMessageBox>
#include <QPainter>

#include "Messages.h"
#include "ui_CombineForm.h"

CombineForm::CombineForm(QWidget* parent) : QWidget(parent), ui(new Ui::CombineForm) { ui->setupUi(this); }

CombineForm::~CombineForm() { delete ui; }

QStringList CombineForm::Collected() const {
    QStringList paths;
    for (int i = 0; i < ui->listWidget->count(); ++i) paths << ui->listWidget->item(i)->toolTip();
    return paths;
}

void CombineForm::GetFileName(QString path) {
    if (ui->listWidget->count() >= 2) return;
    auto* item = new QListWidgetItem(
        QIcon(QPixmap(path).scaled(260, 180, Qt::KeepAspectRatio, Qt::SmoothTransformation)), QString());
    item->setToolTip(path);
    ui->listWidget->addItem(item);
    if (ui->listWidget->count() == 2) emit FileIsFull(true);
}

void CombineForm::DropCollected() {
    for (const QString& path : Collected()) QFile::remove(path);
    ui->listWidget->clear();
}

void CombineForm::on_btnMerge_clicked() {
    const QStringList paths = Collected();
    if (paths.size() < 2) {
        ShowWarning(this, QStringLiteral("图片数量不足，无法合并！"));
        return;
    }
    const QImage first(paths[0]), second(paths[1]);
    const bool vertical = ui->rbtnVertical->isChecked();
    const QSize size = vertical ? QSize(qMax(first.width(), second.width()), first.height() + second.height())
                                : QSize(first.width() + second.width(), qMax(first.height(), second.height()));
    QImage joined(size, QImage::Format_RGB32);
    joined.fill(Qt::white);
    QPainter painter(&joined);
    painter.drawImage(0, 0, first);
    painter.drawImage(vertical ? QPoint(0, first.height()) : QPoint(first.width(), 0), second);
    painter.end();
    emit CombineResult(joined);
    DropCollected();
    emit FileIsFull(false);
    merged = true;
    close();
}

void CombineForm::on_btnClose_clicked() { close(); }

void CombineForm::closeEvent(QCloseEvent* event) {
    if (merged) {
        merged = false;
        event->accept();
        return;
    }
    if (ui->listWidget->count() > 0) {
        if (QMessageBox::question(this, QStringLiteral("确认关闭"),
                                  QStringLiteral("关闭窗口所拍摄文件将被删除，确定要关闭吗？"),
                                  QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes) {
            event->ignore();
            return;
        }
        DropCollected();
    }
    event->accept();
    emit FileIsFull(false);
    emit CombineResult(QImage());
}
