/* The small progress dialog of series capture: shows how long the page under
 * the camera has lain still and ends the series when closed. */
#ifndef VEXO_APP_SERIESCAPTUREDIALOG_H
#define VEXO_APP_SERIESCAPTUREDIALOG_H

#include <QDialog>

namespace Ui {
class SeriesCaptureDialog;
}

class SeriesCaptureDialog : public QDialog {
    Q_OBJECT
public:
    explicit SeriesCaptureDialog(QWidget* parent = nullptr);
    ~SeriesCaptureDialog() override;

signals:
    void SetSerCapture(bool on);

public slots:
    void FrameCount(int count);
    void CaptureSuccess();
    void on_btnClose_clicked();

private:
    Ui::SeriesCaptureDialog* ui;

    friend class SeriesCaptureDialogTestAccess;
};

#endif
