#include "SeriesCaptureDialog.h"

#include "ui_SeriesCaptureDialog.h"

SeriesCaptureDialog::SeriesCaptureDialog(QWidget* parent) : QDialog(parent), ui(new Ui::SeriesCaptureDialog) {
    ui->setupUi(this);
}

SeriesCaptureDialog::~SeriesCaptureDialog() { delete ui; }

void SeriesCaptureDialog::FrameCount(int count) {
    ui->lbStatus->setText(QStringLiteral("正在检测纸张状态……"));
    ui->prb->setValue(count);
}

void SeriesCaptureDialog::CaptureSuccess() { ui->lbStatus->setText(QStringLiteral("拍摄完成，请换纸！")); }

void SeriesCaptureDialog::on_btnClose_clicked() {
    emit SetSerCapture(false);
    close();
}
