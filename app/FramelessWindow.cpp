#include "FramelessWindow.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QWidget>

void CentreOnScreen(QWidget* window) {
    const QList<QScreen*> screens = QGuiApplication::screens();
    if (screens.isEmpty()) return;
    const QRect screen = screens.first()->geometry();
    window->move((screen.width() - window->width()) / 2, (screen.height() - window->height()) / 2);
}

void WindowDrag::press(QWidget* window, QMouseEvent* event) {
    if (strip.contains(event->pos()) && event->buttons() == Qt::LeftButton) {
        oldPosition = event->globalPos() - window->pos();
        window->setCursor(Qt::ClosedHandCursor);
    }
    event->accept();
}

bool WindowDrag::move(QWidget* window, QMouseEvent* event) {
    event->accept();
    if (oldPosition.isNull()) return false;
    window->move(event->globalPos() - oldPosition);
    return true;
}

void WindowDrag::release(QWidget* window) {
    oldPosition = QPoint(0, 0);
    window->setCursor(Qt::ArrowCursor);
}
