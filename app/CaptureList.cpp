#include "CaptureList.h"

#include <QFileInfo>
#include <QIcon>
#include <QListWidgetItem>

namespace {
const QSize kEntrySize(180, 130);
}  // namespace

QPixmap CaptureThumbnail(const QPixmap& picture) {
    if (picture.isNull()) return picture;
    return picture.scaled(kEntrySize, Qt::KeepAspectRatio, Qt::FastTransformation);
}

QListWidgetItem* NewCaptureItem(const QString& path, const QPixmap& picture) {
    auto* item = new QListWidgetItem(QIcon(CaptureThumbnail(picture)), QFileInfo(path).fileName());
    item->setSizeHint(kEntrySize);
    item->setToolTip(path);
    return item;
}
