/* The application's message boxes: warnings titled "提示" with one OK button. */
#ifndef VEXO_APP_MESSAGES_H
#define VEXO_APP_MESSAGES_H

#include <QString>

class QWidget;

void ShowWarning(QWidget* parent, const QString& text);

#endif
