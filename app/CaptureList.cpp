#include "CaptureList.h"

#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QImage>
#include <QImageWriter>
#include <QListWidget>
#include <QListWidgetItem>
#include <QSaveFile>
#include <QTransform>

#include "Messages.h"

QPixmap CaptureThumbnail(const QPixmap& picture, QSize entry) {
    if (picture.isNull()) return picture;
    return picture.scaled(entry, Qt::KeepAspectRatio, Qt::FastTransformation);
}

QListWidgetItem* NewCaptureItem(const QString& path, const QPixmap& picture, QSize entry) {
    auto* item = new QListWidgetItem(QIcon(CaptureThumbnail(picture, entry)), QFileInfo(path).fileName());
    item->setSizeHint(entry);
    item->setToolTip(path);
    return item;
}

namespace {
// The page of an entry whose page is not saved in a file.
constexpr int kUnsavedPageRole = Qt::UserRole + 1;
}  // namespace

QListWidgetItem* NewUnsavedItem(const QImage& page, const QString& why, QSize entry) {
    auto* item = new QListWidgetItem(QIcon(CaptureThumbnail(QPixmap::fromImage(page), entry)),
                                     QStringLiteral("未保存"));
    item->setSizeHint(entry);
    item->setToolTip(QStringLiteral("未保存：") + why);
    item->setData(kUnsavedPageRole, page);
    return item;
}

QImage UnsavedPage(const QListWidgetItem* item) { return item->data(kUnsavedPageRole).value<QImage>(); }

bool SaveUnsavedPage(QListWidgetItem* item, const QString& path, QString* error) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        *error = file.errorString();
        return false;
    }
    QImageWriter writer(&file, QFileInfo(path).suffix().toLatin1());
    if (!writer.write(UnsavedPage(item))) {
        *error = writer.errorString();
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        *error = file.errorString();
        return false;
    }
    item->setData(kUnsavedPageRole, QVariant());
    item->setText(QFileInfo(path).fileName());
    item->setToolTip(path);
    return true;
}

void RotateListedFile(QListWidgetItem* item, int degrees, QSize entry) {
    const QString path = item->toolTip();
    const QImage image(path);
    if (!image.isNull()) {
        QSaveFile file(path);
        if (file.open(QIODevice::WriteOnly)) {
            QImageWriter writer(&file, QFileInfo(path).suffix().toLatin1());
            if (writer.write(image.transformed(QTransform().rotate(degrees), Qt::FastTransformation)))
                file.commit();
            else
                file.cancelWriting();
        }
    }
    item->setIcon(QIcon(CaptureThumbnail(QPixmap(path), entry)));
}

bool DeleteListedFile(QListWidget* list, QListWidgetItem* item) {
    if (UnsavedPage(item).isNull() && !QFile::remove(item->toolTip())) return false;
    delete list->takeItem(list->row(item));
    return true;
}

void ClearListedFiles(QListWidget* list) {
    while (QListWidgetItem* item = list->takeItem(0)) {
        if (UnsavedPage(item).isNull()) QFile::remove(item->toolTip());
        delete item;
    }
    list->clear();
}

QString CurrentListedFile(QWidget* parent, QListWidget* list) {
    QListWidgetItem* item = list->currentItem();
    if (!item) return {};
    const QString path = item->toolTip();
    if (!QFileInfo::exists(path)) {
        ShowWarning(parent, QStringLiteral("原文件丢失，无法执行打开动作，请检查是否被删除！"));
        return {};
    }
    return path;
}
