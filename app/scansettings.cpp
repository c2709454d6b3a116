/*
 * Loads the stored values into the dialog's controls and writes changes back through one slot per
 * setting. Combo boxes are stored as positions and check boxes as words, which the scanner
 * window's GetScanConfig translates for the scan. A slider and its spin box follow each other, and
 * the slider's slot does the storing for both. The dialog does not talk to the device: the window
 * passes in the text for SetDeviceInfo and answers the ResetCount signal.
 */
#include "scansettings.h"

#include "Config.h"
#include "ui_scansettings.h"

namespace {
// Must be the same group as in the scanner window, or neither side finds the other's values.
const QString kGroup = QStringLiteral("Vexo");

// Both words are compared elsewhere: InitalConfig ticks a box on "Enable", while GetScanConfig
// switches the option off on "Disable".
QString Enabled(bool on) { return on ? QStringLiteral("Enable") : QStringLiteral("Disable"); }
}  // namespace

ScanSettings::ScanSettings(QWidget* parent)
    : QDialog(parent), ui(new Ui::ScanSettings), settings(new Config(QStringLiteral("VexoScanner.ini"))) {
    ui->setupUi(this);
    InitalConfig();
}

ScanSettings::~ScanSettings() {
    delete settings;
    delete ui;
}

void ScanSettings::InitalConfig() {
    // The entries must keep the order of the arrays in GetScanConfig, where a "rotate" of 3 means
    // "270" and a "split" of 1 means "Horizontal".
    ui->cmbRotate->setCurrentIndex(settings->Get(kGroup, "rotate").toInt());
    ui->cmbSplit->setCurrentIndex(settings->Get(kGroup, "split").toInt());
    ui->cmbMulitStream->setCurrentIndex(settings->Get(kGroup, "multiStream").toInt());
    ui->ckbDelBlank->setChecked(settings->Get(kGroup, "delBlank").toString() == "Enable");
    ui->ckbMulti->setChecked(settings->Get(kGroup, "multiFeed").toString() == "Enable");
    // All three are read before a slider moves, since moving one runs its slot and writes to the
    // file.
    const int brightness = settings->Get(kGroup, "brightness").toInt();
    const int contrast = settings->Get(kGroup, "contrast").toInt();
    const int threshold = settings->Get(kGroup, "blankThreshold").toInt();
    ui->hsBrightness->setValue(brightness);
    ui->hsContrast->setValue(contrast);
    ui->hsBlankThreshold->setValue(threshold);
    ui->spbBrightnessValue->setValue(brightness);
    ui->spbContrastValue->setValue(contrast);
    ui->spbBlankThreshold->setValue(threshold);
    // Linked after both sides have their stored value. The links run both ways without looping,
    // because setValue with an unchanged value emits nothing: a slider moved to 30 sets the box to
    // 30, which sets the slider to 30 again, and there it ends.
    const std::pair<QSlider*, QSpinBox*> pairs[] = {{ui->hsBrightness, ui->spbBrightnessValue},
                                                    {ui->hsContrast, ui->spbContrastValue},
                                                    {ui->hsBlankThreshold, ui->spbBlankThreshold}};
    for (const auto& [slider, box] : pairs) {
        connect(slider, &QSlider::valueChanged, box, &QSpinBox::setValue);
        connect(box, QOverload<int>::of(&QSpinBox::valueChanged), slider, &QSlider::setValue);
    }
}

void ScanSettings::SetDeviceInfo(QString info) {
    if (info.isEmpty()) return;
    const QStringList parts = info.split('|');
    // value() returns an empty string for a missing position, so a short text such as "A1|10"
    // leaves the later counters blank instead of failing.
    const auto part = [&parts](int i) { return parts.value(i); };
    ui->tbDeviceInfo->clear();
    ui->tbDeviceInfo->appendPlainText(QStringLiteral("Ostrel高速文档扫描仪\n\n"));
    const QString lines[] = {
        QStringLiteral("扫描仪驱动、型号：%1").arg(settings->Get(kGroup, "deviceName").toString()),
        QStringLiteral("扫描仪序列号：%1").arg(part(0)),
        QStringLiteral("搓纸轮计数：%1").arg(part(1)),
        QStringLiteral("分纸轮计数：%1").arg(part(2)),
        QStringLiteral("单面扫描量：%1").arg(part(3)),
        QStringLiteral("双面扫描量：%1").arg(part(4)),
    };
    for (const QString& line : lines) ui->tbDeviceInfo->appendPlainText(line + "\n");
}

void ScanSettings::on_btnClose_clicked() { close(); }

void ScanSettings::on_cmbRotate_currentTextChanged(const QString&) {
    // The signal merely reports the change; the position is stored, as GetScanConfig reads a
    // number.
    settings->Set(kGroup, "rotate", ui->cmbRotate->currentIndex());
}

void ScanSettings::on_cmbSplit_currentTextChanged(const QString&) {
    settings->Set(kGroup, "split", ui->cmbSplit->currentIndex());
}

void ScanSettings::on_cmbMulitStream_currentTextChanged(const QString&) {
    settings->Set(kGroup, "multiStream", ui->cmbMulitStream->currentIndex());
}

void ScanSettings::on_ckbMulti_toggled(bool checked) { settings->Set(kGroup, "multiFeed", Enabled(checked)); }

void ScanSettings::on_ckbDelBlank_toggled(bool checked) {
    // The threshold's stored value is not touched, so it is back in use when the box is ticked
    // again.
    ui->hsBlankThreshold->setEnabled(checked);
    ui->spbBlankThreshold->setEnabled(checked);
    settings->Set(kGroup, "delBlank", Enabled(checked));
}

void ScanSettings::on_hsBrightness_valueChanged(int value) { settings->Set(kGroup, "brightness", value); }
void ScanSettings::on_hsContrast_valueChanged(int value) { settings->Set(kGroup, "contrast", value); }
void ScanSettings::on_hsBlankThreshold_valueChanged(int value) { settings->Set(kGroup, "blankThreshold", value); }

// The window resets the counters, reads the information again and returns it through
// SetDeviceInfo.
void ScanSettings::on_btnReset_clicked() { emit ResetCount(); }
