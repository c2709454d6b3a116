#include "ReadCardForm.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QPixmap>
#include <QProcess>

#include "CardReply.h"
#include "Messages.h"
#include "ui_ReadCardForm.h"

ReadCardForm::ReadCardForm(QWidget* parent, int toolTimeoutMs)
    : QWidget(parent), ui(new Ui::ReadCardForm), timeoutMs(toolTimeoutMs) {
    ui->setupUi(this);
}

ReadCardForm::~ReadCardForm() { delete ui; }

QByteArray ReadCardForm::RunCardTool() {
    QProcess tool;
    tool.start(QCoreApplication::applicationDirPath() + QStringLiteral("/VexoReadSSCard"),
               {QStringLiteral("SS1")}, QIODevice::ReadWrite);
    if (!tool.waitForFinished(timeoutMs)) {
        // Not started, crashed or still running: a partial reply is never shown.
        tool.kill();
        tool.waitForFinished(-1);
        return {};
    }
    return tool.readAllStandardOutput();
}

void ReadCardForm::ClearHolder() {
    for (QLineEdit* field : {ui->leName, ui->leSex, ui->leNation, ui->leBirth, ui->leAddr, ui->leID,
                             ui->leOffice, ui->leDate})
        field->clear();
    ui->lbHeadPic->clear();
}

void ReadCardForm::on_btnCaptureCard_clicked() {
    // Nothing of the previous holder stays on screen, whatever this read gives.
    ClearHolder();
    ui->lbHeadPic->repaint();
    const std::optional<CardHolder> holder = ParseCardReply(RunCardTool());
    if (!holder) {
        ShowWarning(this, QStringLiteral("读卡失败，请重试！"));
        return;
    }
    ui->leName->setText(holder->name);
    ui->leSex->setText(holder->gender);
    ui->leNation->setText(holder->nation);
    ui->leBirth->setText(holder->birth);
    ui->leAddr->setText(holder->address);
    ui->leID->setText(holder->idNumber);
    ui->leOffice->setText(holder->office);
    ui->leDate->setText(holder->validFrom + "-" + holder->validTo);
    if (!holder->photo.isEmpty()) {
        ui->lbHeadPic->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
        QPixmap photo;
        if (photo.loadFromData(holder->photo)) ui->lbHeadPic->setPixmap(photo);
    }
}

void ReadCardForm::on_btnClose_clicked() { close(); }

void ReadCardForm::closeEvent(QCloseEvent* event) {
    emit Closed();
    event->accept();
}

void ReadCardForm::mousePressEvent(QMouseEvent* event) { drag.press(this, event); }
void ReadCardForm::mouseMoveEvent(QMouseEvent* event) { drag.move(this, event); }
void ReadCardForm::mouseReleaseEvent(QMouseEvent*) { drag.release(this); }
