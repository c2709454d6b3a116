/* The scanner window: lists the SANE devices, keeps the capture settings in
 * "VexoScanner.ini", runs scans in its scan thread and lists the saved pages,
 * which it turns, deletes and merges into PDF or OFD documents. */
#ifndef VEXO_APP_SCANNERFORM_H
#define VEXO_APP_SCANNERFORM_H

#include <QImage>
#include <QModelIndex>
#include <QPoint>
#include <QString>
#include <QWidget>

#include "FramelessWindow.h"

namespace Ui {
class ScannerForm;
}
class Config;
class QListWidgetItem;
class ScanSettings;
class ScanThread;

class ScannerForm : public QWidget {
    Q_OBJECT
public:
    explicit ScannerForm(QWidget* parent = nullptr);
    /* Ends a running scan, then SANE. */
    ~ScannerForm() override;

signals:
    void Closed();

public slots:
    void on_pushButton_3_clicked();
    void on_btnClose_clicked();
    void on_cmbDevice_currentTextChanged(const QString& text);
    void on_cmbResolution_currentTextChanged(const QString& text);
    void on_cmbFormat_currentTextChanged(const QString& text);
    void on_tbPre_textChanged(const QString& text);
    void on_tbPath_textChanged(const QString& text);
    void on_cmbColor_currentIndexChanged(int index);
    void on_cmbDuplex_currentIndexChanged(int index);
    void on_rbtnTimeName_toggled(bool checked);
    void on_btnChoosePath_clicked();
    void on_btnStartScan_clicked();
    void on_btnMoreSettings_clicked();
    void on_listWidget_customContextMenuRequested(const QPoint& pos);
    void on_listWidget_doubleClicked(const QModelIndex& index);

    void ReciveImage(QImage image, QString fileName);
    void ReciveError(int err);
    void ReciveNumber(int num);
    void ResetCount();

    void rotateLeft();
    void rotateRight();
    /* Asks where to save an unsaved page and saves it there. */
    void saveItem();
    void deleteItem();
    void clearItems();
    void mergePDF();
    void mergePDFDouble();
    void mergeOFD();
    void mergeOFDDouble();

protected:
    void closeEvent(QCloseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void GetScannerList();
    void InitalWidgets();
    void InitalConfig();
    void GetScanConfig();
    /* Reads the settings and starts a session in the scan thread. */
    void StartSession();
    /* Starts a session that waited for the last one to end. */
    void SessionFinished();
    /* The thread's fixed values for the device information and counters. */
    void InitForDeviceServices();
    /* The buttons of an idle window. */
    void EnableButtons();
    bool MoreSettingsAllowed() const;
    void mergeImage2FormatFile(int type, bool ocr);

    Ui::ScannerForm* ui;
    ScanThread* scanthread = nullptr;
    bool IsInitialing = false;
    QString currentSaveDir;
    QString filePre;
    QListWidgetItem* curItem = nullptr;
    ScanSettings* ss = nullptr;
    // From a start until the session has closed the device.
    bool scanning = false;
    // A start waits for the closing pause of the last session to end.
    bool startPending = false;

    int m_index = -1;
    int m_dpi = 200;
    const char* m_mode = "Color";
    const char* m_adf = "ADF Duplex";
    QString m_currentDir;
    QString m_format = QStringLiteral("jpg");
    QString m_pre;
    int nameType = 1;
    const char* m_rotate = "None";
    bool m_isRmBlank = false;
    int m_rmBlankThreshold = 50;
    bool m_isUltrasonic = false;
    const char* m_MultiStream = "No Multi-Stream";
    int m_brightness = 0;
    int m_contrast = 0;
    const char* m_split = "None";
    const QString BSeriersName = QStringLiteral("Vexo-B-Series");
    Config* settings = nullptr;
    WindowDrag drag{1200, 80};

    friend class ScannerFormTestAccess;
};

#endif
