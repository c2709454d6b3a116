/* The document-camera window: settings panel, live preview, capture list and
 * the capture buttons (single, series, barcode, merged, PDF/OFD collection). */
#ifndef VEXO_APP_MAINWIDGET_H
#define VEXO_APP_MAINWIDGET_H

#include <QImage>
#include <QList>
#include <QMetaObject>
#include <QModelIndex>
#include <QWidget>

#include "Config.h"
#include "FramelessWindow.h"

namespace Ui {
class MainWidget;
}
class CombineForm;
class FrameProduceThread;
class PDFMerge;
class QListWidgetItem;
class SeriesCaptureDialog;
class VideoShowLabel;
class videoDeviceOperate;

class MainWidget : public QWidget {
    Q_OBJECT
public:
    explicit MainWidget(QWidget* parent = nullptr);
    ~MainWidget() override;

    /* The barcode text of an image file, or "0" when it holds none. */
    QString GetBarCode(QString path);

signals:
    void SendCaptureFileName(QString path);
    void SerCapSuccess();
    void SetSerCapture(bool on);
    void Closed();

public slots:
    // Settings and camera controls.
    void on_cmbDevice_currentIndexChanged(int index);
    void on_cmbResolution_currentIndexChanged(int index);
    void on_cmbColor_currentIndexChanged(int index);
    void on_cmbFormat_currentIndexChanged(int index);
    void on_cmbCutType_currentIndexChanged(int index);
    void on_tbPre_textChanged(const QString& text);
    void on_tbPath_textChanged(const QString& text);
    void on_rbtnTimeName_toggled(bool checked);
    void on_btnChoosePath_clicked();
    void on_btnRotateLeft_clicked();
    void on_btnRotateRight_clicked();
    void on_btnZoomIn_clicked();
    void on_btnZoomOut_clicked();
    void on_pushButton_3_clicked();
    void on_btnClose_clicked();

    // Captures.
    void on_btnCapture_clicked();
    void on_btnBarCodeCapture_clicked();
    void on_btnCaptureCard_clicked();
    void on_btnCapturePDF_clicked();
    void on_btnSerierCapture_clicked();
    void ReceiveCombineStatus(bool full);
    void ReceiveCombineResult(QImage image);
    void ReceiveMergeResult(QString path);
    void CanCapture();
    void StopSerCap(bool on);

    // The capture list.
    void on_listWidget_customContextMenuRequested(const QPoint& pos);
    void on_listWidget_doubleClicked(const QModelIndex& index);
    void rotateLeft();
    void rotateRight();
    void renameItem();
    void deleteItem();
    void clearItems();

protected:
    void closeEvent(QCloseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void InitalWidgets();
    void InitalConfig();
    void StarRunVideo(int index);
    void getVideoResolutions();
    void StartFrameProduceThread();
    void StopFrameProduceThread();
    void StopVideo();
    void RotateBy(int quarterTurns);

    void CaptureImage();
    /* The next free capture path from the running number on; empty when the
     * folder is not set or missing (after the warning). */
    QString NextCapturePath();
    bool HasSaveFolder();
    void ListCapture(const QString& path);
    void ShowCount();
    void SetModeButtonsEnabled(bool enabled);
    /* Enters a collecting mode: captures go to a companion window. */
    void BeginCollecting(int mode, bool& opened);
    /* Places a companion window glued to the right edge of this window. */
    void PlaceCompanion(QWidget* companion);
    void RotateCurrentItem(int degrees);
    void Disconnect(QList<QMetaObject::Connection>& connections);

    Ui::MainWidget* ui;
    VideoShowLabel* lbVideo = nullptr;
    WindowDrag drag{1200, 80};
    QString currentSaveDir;
    QString filePre;
    Config settings;
    bool hasOpenedCam = false;
    FrameProduceThread* frameProduce = nullptr;
    videoDeviceOperate* videoOperate = nullptr;
    int rotateType = 0;
    bool IsInitialing = false;
    int captureCount = 0;
    QListWidgetItem* curItem = nullptr;
    int captureFlag = 1;
    CombineForm* combine = nullptr;
    PDFMerge* pdfMerg = nullptr;
    bool combineOpened = false;
    bool combineFull = false;  // the merge window holds its two pictures
    bool pdfOpened = false;
    SeriesCaptureDialog* sc = nullptr;

    QList<QMetaObject::Connection> frameConnections;
    QList<QMetaObject::Connection> seriesConnections;
    QList<QMetaObject::Connection> companionConnections;

    friend class MainWidgetTestAccess;
};

#endif
