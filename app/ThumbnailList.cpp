#include "ThumbnailList.h"

#include <QCursor>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPixmap>
#include <QTransform>

#include "Messages.h"

ThumbnailList::ThumbnailList(QListWidget* list, QSize thumbnailSize, bool numbered)
    : QObject(list), list(list), size(thumbnailSize), numbered(numbered) {}

void ThumbnailList::SetIcon(QListWidgetItem* item) const {
    const QPixmap picture(item->toolTip());
    item->setIcon(QIcon(picture.isNull() ? picture : picture.scaled(size, Qt::KeepAspectRatio, Qt::FastTransformation)));
}

void ThumbnailList::Add(const QString& path) {
    ++fileCount;
    auto* item = new QListWidgetItem(numbered ? QString::number(fileCount) : QString());
    item->setToolTip(path);
    item->setSizeHint(size);
    SetIcon(item);
    list->addItem(item);
    list->setCurrentRow(list->count() - 1);
}

QStringList ThumbnailList::Paths() const {
    QStringList paths;
    for (int i = 0; i < list->count(); ++i) paths << list->item(i)->toolTip();
    return paths;
}

void ThumbnailList::ShowMenu(const QPoint& pos) {
    curItem = list->itemAt(pos);
    if (!curItem) return;
    QMenu menu(list);
    connect(menu.addAction(QStringLiteral("左旋转")), &QAction::triggered, this, &ThumbnailList::rotateLeftChosen);
    connect(menu.addAction(QStringLiteral("右旋转")), &QAction::triggered, this, &ThumbnailList::rotateRightChosen);
    connect(menu.addAction(QStringLiteral("删除")), &QAction::triggered, this, &ThumbnailList::deleteChosen);
    connect(menu.addAction(QStringLiteral("清空")), &QAction::triggered, this, &ThumbnailList::clearChosen);
    menu.exec(QCursor::pos());
}

void ThumbnailList::Rotate(int degrees) {
    if (!curItem) return;
    const QString path = curItem->toolTip();
    const QImage turned = QImage(path).transformed(QTransform().rotate(degrees), Qt::FastTransformation);
    if (turned.isNull() || !turned.save(path)) {
        ShowWarning(list->window(), QStringLiteral("图片旋转失败！"));
        return;
    }
    SetIcon(curItem);
}

void ThumbnailList::DeleteCurrent() {
    if (!curItem) return;
    if (!QFile::remove(curItem->toolTip()))
        ShowWarning(list->window(), QStringLiteral("文件删除失败，可能文件已经被删除！"));
    delete list->takeItem(list->row(curItem));
    curItem = nullptr;
    --fileCount;
}

void ThumbnailList::Clear() {
    while (list->count() > 0) {
        QListWidgetItem* item = list->takeItem(0);
        QFile::remove(item->toolTip());
        delete item;
    }
    curItem = nullptr;
    fileCount = 0;
}

bool ThumbnailList::DropMissing() {
    bool dropped = false;
    for (int i = list->count() - 1; i >= 0; --i) {
        if (QFile::exists(list->item(i)->toolTip())) continue;
        if (list->item(i) == curItem) curItem = nullptr;
        delete list->takeItem(i);
        --fileCount;
        dropped = true;
    }
    return dropped;
}

bool ThumbnailList::ClearForClosing() {
    if (fileCount <= 0) return true;
    if (QMessageBox::question(list->window(), QStringLiteral("确认关闭"),
                              QStringLiteral("关闭窗口所拍摄文件将被删除，确定要关闭吗？"),
                              QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return false;
    Clear();
    return true;
}

void ThumbnailList::ConnectMenu(QObject* window) {
    connect(this, SIGNAL(rotateLeftChosen()), window, SLOT(rotateLeft()));
    connect(this, SIGNAL(rotateRightChosen()), window, SLOT(rotateRight()));
    connect(this, SIGNAL(deleteChosen()), window, SLOT(deleteItem()));
    connect(this, SIGNAL(clearChosen()), window, SLOT(clearItems()));
}
