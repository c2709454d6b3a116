/* The two-image merge window of the document camera: collects two captured
 * pictures, which the user may turn or delete, and joins them one above the
 * other or side by side into one picture. */
#ifndef VEXO_APP_COMBINEFORM_H
#define VEXO_APP_COMBINEFORM_H

#include <QImage>
#include <QWidget>

namespace Ui {
class CombineForm;
}
class ThumbnailList;

class CombineForm : public QWidget {
    Q_OBJECT
public:
    explicit CombineForm(QWidget* parent = nullptr);
    ~CombineForm() override;

signals:
    /* True once the second picture has arrived; false when fewer than two
     * remain or the merge has been handed over. */
    void FileIsFull(bool full);
    /* The merged picture, or an empty one when the window closed without a merge. */
    void CombineResult(QImage out);

public slots:
    void GetFileName(QString fileName);
    void on_listWidget_customContextMenuRequested(const QPoint& pos);
    void rotateLeft();
    void rotateRight();
    void deleteItem();
    void clearItems();
    void on_pushButton_clicked();
    void on_btnClose_clicked();
    /* Called by the receiver of CombineResult when it could not save the
     * merged picture: the two captured files then stay on the disk. */
    void KeepCaptures();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    /* img1 above img2 (type 0) or beside it (any other type) on a white
     * 24-bit canvas; empty when either file is missing. */
    QImage CombineImage(const QString& img1, const QString& img2, int type);

    Ui::CombineForm* ui;
    ThumbnailList* pictures;
    bool merged = false;
    bool keepCaptures = false;
};

#endif
