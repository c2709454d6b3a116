/* Entries of the document-camera window's capture list: one per saved file,
 * the file's full path kept in the tool tip. */
#ifndef VEXO_APP_CAPTURELIST_H
#define VEXO_APP_CAPTURELIST_H

#include <QPixmap>
#include <QString>

class QListWidgetItem;

/* A picture scaled to fit a list entry, keeping its aspect ratio. */
QPixmap CaptureThumbnail(const QPixmap& picture);
/* An entry for the file at path with the given picture as its icon. */
QListWidgetItem* NewCaptureItem(const QString& path, const QPixmap& picture);

#endif
