/* Entries of the windows' lists of saved files (the camera's captures, the
 * scanner's pages): one per file, the file's full path kept in the tool tip,
 * and the actions on the listed files. */
#ifndef VEXO_APP_CAPTURELIST_H
#define VEXO_APP_CAPTURELIST_H

#include <QImage>
#include <QPixmap>
#include <QSize>
#include <QString>

class QListWidget;
class QWidget;
class QListWidgetItem;

/* The entry size of the camera's capture list. */
inline const QSize kCaptureEntrySize(180, 130);

/* A picture scaled to fit a list entry, keeping its aspect ratio. */
QPixmap CaptureThumbnail(const QPixmap& picture, QSize entry = kCaptureEntrySize);
/* An entry for the file at path with the given picture as its icon. */
QListWidgetItem* NewCaptureItem(const QString& path, const QPixmap& picture, QSize entry = kCaptureEntrySize);

/* An entry for a page that could not be saved: it holds the page itself
 * until the page is saved, and says why in its tool tip. */
QListWidgetItem* NewUnsavedItem(const QImage& page, const QString& why, QSize entry = kCaptureEntrySize);
/* The page an unsaved entry holds; a null image for an entry of a file. */
QImage UnsavedPage(const QListWidgetItem* item);
/* Writes an unsaved entry's page to path (the format follows the suffix,
 * an existing file is replaced only by a complete one); the entry then
 * lists that file. False, with the system's reason in *error, when not. */
bool SaveUnsavedPage(QListWidgetItem* item, const QString& path, QString* error);

/* Turns the entry's picture file by degrees and shows it again. The file is
 * replaced only by a completely written turned picture; an unreadable file
 * is left as it is and its icon becomes empty. */
void RotateListedFile(QListWidgetItem* item, int degrees, QSize entry = kCaptureEntrySize);
/* Deletes the entry's file and then the entry; false, with the entry kept,
 * when the file cannot be deleted. An unsaved entry has no file to delete. */
bool DeleteListedFile(QListWidget* list, QListWidgetItem* item);
/* Deletes every listed file (failures ignored) and empties the list. */
void ClearListedFiles(QListWidget* list);
/* The file of the list's current entry; an empty text when there is none,
 * or when the file is gone (the user is told so). */
QString CurrentListedFile(QWidget* parent, QListWidget* list);

#endif
