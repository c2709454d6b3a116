/* The thumbnails of the camera's companion windows (page collection and
 * two-image merge): one list entry per captured file, whose full path is
 * kept in the entry's tool tip, with the context menu's rotate, delete and
 * clear. The captured files belong to the window: deleting and clearing
 * remove them from the disk. */
#ifndef VEXO_APP_THUMBNAILLIST_H
#define VEXO_APP_THUMBNAILLIST_H

#include <QObject>
#include <QSize>
#include <QStringList>

class QListWidget;
class QListWidgetItem;
class QPoint;

class ThumbnailList : public QObject {
    Q_OBJECT
public:
    /* numbered: each entry's text is the running count when it was added. */
    ThumbnailList(QListWidget* list, QSize thumbnailSize, bool numbered);

    /* Raises the count and appends the file's entry as the current row. */
    void Add(const QString& path);
    int FileCount() const { return fileCount; }
    QStringList Paths() const;
    /* Pops up the menu for the entry at pos (list coordinates); none there, no menu. */
    void ShowMenu(const QPoint& pos);
    /* Turns the menu's entry's file by degrees (90 or -90) and saves it over itself. */
    void Rotate(int degrees);
    /* Deletes the menu's entry's file (a warning when that fails) and the entry. */
    void DeleteCurrent();
    /* Deletes every file and entry; the count goes back to 0. */
    void Clear();
    /* Drops the entries whose files are gone; true when there were any. */
    bool DropMissing();
    /* Before the window closes without handing its files on: with files, asks
     * whether they may be deleted and clears them on Yes. False when the
     * user keeps the window. */
    bool ClearForClosing();
    /* Connects the menu's choices to the window's slots rotateLeft(),
     * rotateRight(), deleteItem() and clearItems(). */
    void ConnectMenu(QObject* window);

signals:
    void rotateLeftChosen();
    void rotateRightChosen();
    void deleteChosen();
    void clearChosen();

private:
    void SetIcon(QListWidgetItem* item) const;

    QListWidget* list;
    QSize size;
    bool numbered;
    int fileCount = 0;
    QListWidgetItem* curItem = nullptr;
};

#endif
