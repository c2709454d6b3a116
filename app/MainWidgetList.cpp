/* The document-camera window's capture list: turning, renaming, deleting,
 * clearing and opening the listed files. */
#include <QCursor>
#include <QFileInfo>
#include <QInputDialog>
#include <QMenu>
#include <QProcess>

#include "CaptureList.h"
#include "CaptureNaming.h"
#include "MainWidget.h"
#include "Messages.h"
#include "ui_MainWidget.h"

void MainWidget::on_listWidget_customContextMenuRequested(const QPoint& pos) {
    curItem = ui->listWidget->itemAt(pos);
    if (!curItem) return;
    QMenu menu(this);
    const QString path = curItem->toolTip();
    if (!path.contains(QLatin1String("pdf")) && !path.contains(QLatin1String("ofd"))) {
        menu.addAction(QStringLiteral("左旋转"), this, &MainWidget::rotateLeft);
        menu.addAction(QStringLiteral("右旋转"), this, &MainWidget::rotateRight);
    }
    menu.addAction(QStringLiteral("重命名"), this, &MainWidget::renameItem);
    menu.addAction(QStringLiteral("删除"), this, &MainWidget::deleteItem);
    menu.addAction(QStringLiteral("清空"), this, &MainWidget::clearItems);
    menu.exec(QCursor::pos());
}

void MainWidget::RotateCurrentItem(int degrees) {
    if (curItem) RotateListedFile(curItem, degrees);
}

void MainWidget::rotateLeft() { RotateCurrentItem(-90); }
void MainWidget::rotateRight() { RotateCurrentItem(90); }

void MainWidget::renameItem() {
    if (!curItem) return;
    const QFileInfo file(curItem->toolTip());
    const QString answer = QInputDialog::getText(this, QStringLiteral("新文件名"), QStringLiteral("新文件名:"),
                                                 QLineEdit::Normal, file.baseName());
    if (answer.isEmpty()) return;
    // The typed name must stay one name in the same folder, and an existing
    // file is never replaced.
    const QString newName = answer + "." + file.suffix();
    const QString newPath = file.path() + "/" + newName;
    if (SafeFileStem(answer) != answer || !RenameNoReplace(file.filePath(), newPath)) {
        ShowWarning(this, QStringLiteral("文件重命名失败，可能存在同名文件！"));
        return;
    }
    curItem->setToolTip(newPath);
    curItem->setText(newName);
}

void MainWidget::deleteItem() {
    if (!curItem) return;
    if (DeleteListedFile(ui->listWidget, curItem)) {
        curItem = nullptr;
    } else {
        ShowWarning(this, QStringLiteral("文件删除失败，可能文件已经被删除！"));
    }
    ShowCount();
}

void MainWidget::clearItems() {
    ClearListedFiles(ui->listWidget);
    curItem = nullptr;
    ShowCount();
}

void MainWidget::on_listWidget_doubleClicked(const QModelIndex&) {
    const QString path = CurrentListedFile(this, ui->listWidget);
    if (path.isEmpty()) return;
    // The desktop's default viewer, started detached; one argument, no
    // shell, so the path is never read as a command.
    QProcess::startDetached(QStringLiteral("xdg-open"), {path});
}
