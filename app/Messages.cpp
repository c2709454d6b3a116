#include "Messages.h"

#include <QMessageBox>

void ShowWarning(QWidget* parent, const QString& text) {
    QMessageBox::warning(parent, QStringLiteral("提示"), text, QMessageBox::Ok);
}
