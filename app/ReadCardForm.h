/* The ID-card window: every read runs the card-reading tool beside the
 * program with "SS1" and shows the holder's data and photo from its reply. */
#ifndef VEXO_APP_READCARDFORM_H
#define VEXO_APP_READCARDFORM_H

#include <QWidget>

#include "FramelessWindow.h"

namespace Ui {
class ReadCardForm;
}

class ReadCardForm : public QWidget {
    Q_OBJECT
public:
    /* toolTimeoutMs: how long a read waits for the tool before killing it. */
    explicit ReadCardForm(QWidget* parent = nullptr, int toolTimeoutMs = 30000);
    ~ReadCardForm() override;

signals:
    void Closed();

public slots:
    void on_btnCaptureCard_clicked();
    void on_btnClose_clicked();

protected:
    void closeEvent(QCloseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    /* The tool's complete output, or nothing when it did not finish in time. */
    QByteArray RunCardTool();
    void ClearHolder();

    Ui::ReadCardForm* ui;
    int timeoutMs;
    WindowDrag drag{640, 80};
};

#endif
