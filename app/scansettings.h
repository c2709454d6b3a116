/* The scanner window's dialog for the less frequent scan settings. Every
 * control writes its value into "VexoScanner.ini" at once; the window reads
 * the file before each scan. It also shows the scanner's serial number and
 * counters and asks the window to reset the counters. */
#ifndef VEXO_APP_SCANSETTINGS_H
#define VEXO_APP_SCANSETTINGS_H

#include <QDialog>
#include <QString>

namespace Ui {
class ScanSettings;
}
class Config;

class ScanSettings : public QDialog {
    Q_OBJECT
public:
    explicit ScanSettings(QWidget* parent = nullptr);
    ~ScanSettings() override;

    /* Shows "serial|roller|pad|simplex|duplex"; an empty text changes nothing. */
    void SetDeviceInfo(QString info);

signals:
    void ResetCount();

public slots:
    void on_btnClose_clicked();
    void on_cmbRotate_currentTextChanged(const QString&);
    void on_cmbSplit_currentTextChanged(const QString&);
    void on_cmbMulitStream_currentTextChanged(const QString&);
    void on_ckbMulti_toggled(bool checked);
    void on_ckbDelBlank_toggled(bool checked);
    void on_hsBrightness_valueChanged(int value);
    void on_hsContrast_valueChanged(int value);
    void on_hsBlankThreshold_valueChanged(int value);
    void on_btnReset_clicked();

private:
    void InitalConfig();

    Ui::ScanSettings* ui;
    Config* settings;
};

#endif
