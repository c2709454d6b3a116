/* The launcher: three buttons that open the document-camera window, the
 * ID-card window and the scanner window, at most one of each at a time. */
#ifndef VEXO_APP_INDEXFORM_H
#define VEXO_APP_INDEXFORM_H

#include <QMainWindow>

#include "FramelessWindow.h"

namespace Ui {
class IndexForm;
}
class MainWidget;
class ReadCardForm;
class ScannerForm;

class IndexForm : public QMainWindow {
    Q_OBJECT
public:
    explicit IndexForm(QWidget* parent = nullptr);
    ~IndexForm() override;

public slots:
    void on_btnCam_clicked();
    void on_btnCard_clicked();
    void on_btnScanner_clicked();
    void on_btnClose_clicked();
    void CamClosed();
    void CardClosed();
    void ScannerClosed();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    /* Activates the open window of one kind, or builds and shows a new one. */
    template <typename Window>
    void openOnce(Window*& window, bool& open, void (IndexForm::*closed)());

    Ui::IndexForm* ui;
    MainWidget* cam = nullptr;
    ReadCardForm* card = nullptr;
    ScannerForm* scanner = nullptr;
    bool haveOpenCam = false;
    bool haveOpenCard = false;
    bool haveOpenScanner = false;
    WindowDrag drag{640, 80};

    friend class IndexFormTestAccess;
};

#endif
