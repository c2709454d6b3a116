/* Helpers of the application's frameless windows: centring on the first
 * screen and moving by dragging a strip along the top edge with the left
 * button alone. */
#ifndef VEXO_APP_FRAMELESSWINDOW_H
#define VEXO_APP_FRAMELESSWINDOW_H

#include <QPoint>
#include <QRect>

class QMouseEvent;
class QWidget;

/* Centres the window on screen 0 by the full screen geometry. */
void CentreOnScreen(QWidget* window);

class WindowDrag {
public:
    /* The strip runs from (0, 0) to (width, height), both inclusive. */
    WindowDrag(int width, int height) : strip(0, 0, width + 1, height + 1) {}

    void press(QWidget* window, QMouseEvent* event);
    /* True when the window was moved. */
    bool move(QWidget* window, QMouseEvent* event);
    void release(QWidget* window);

    /* Cursor position minus window position while dragging; (0, 0) means no drag. */
    QPoint oldPosition;

private:
    QRect strip;
};

#endif
