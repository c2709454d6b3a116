/*
 * Opens tool windows from the launcher's buttons. A button's slot passes its window pointer, open
 * flag and closed slot to openOnce, which activates the window if the flag is set and otherwise
 * builds one. The window's Closed signal runs the closed slot, which clears the flag, so the next
 * click builds a new window.
 */
#include "IndexForm.h"

#include "ReadCardForm.h"
#include "ui_IndexForm.h"
#ifdef VEXO_HAVE_CAMERA
#include "MainWidget.h"
#endif
#ifdef VEXO_HAVE_SCANNER
#include "scannerform.h"
#endif

IndexForm::IndexForm(QWidget* parent) : QMainWindow(parent), ui(new Ui::IndexForm) {
    ui->setupUi(this);
}

IndexForm::~IndexForm() { delete ui; }

template <typename Window>
void IndexForm::openOnce(Window*& window, bool& open, void (IndexForm::*closed)()) {
    if (open) {
        window->activateWindow();
        return;
    }
    // Built without a parent, so destroying the launcher does not destroy it.
    window = new Window(nullptr);
    connect(window, &Window::Closed, this, closed);
    window->setWindowFlags(Qt::FramelessWindowHint);
    window->show();
    CentreOnScreen(window);
    open = true;
}

void IndexForm::on_btnCam_clicked() {
#ifdef VEXO_HAVE_CAMERA
    // Without camera support the slot remains and a click does nothing.
    openOnce(cam, haveOpenCam, &IndexForm::CamClosed);
#endif
}

void IndexForm::on_btnCard_clicked() { openOnce(card, haveOpenCard, &IndexForm::CardClosed); }

void IndexForm::on_btnScanner_clicked() {
#ifdef VEXO_HAVE_SCANNER
    openOnce(scanner, haveOpenScanner, &IndexForm::ScannerClosed);
#endif
}

void IndexForm::on_btnClose_clicked() { close(); }

void IndexForm::CamClosed() { haveOpenCam = false; }
void IndexForm::CardClosed() { haveOpenCard = false; }
void IndexForm::ScannerClosed() { haveOpenScanner = false; }

void IndexForm::mousePressEvent(QMouseEvent* event) { drag.press(this, event); }
void IndexForm::mouseMoveEvent(QMouseEvent* event) { drag.move(this, event); }
void IndexForm::mouseReleaseEvent(QMouseEvent*) { drag.release(this); }
