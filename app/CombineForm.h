/* The merge window: collects two captured pictures and joins them, one above
 * the other or side by side, into one image. */
#ifndef VEXO_APP_COMBINEFORM_H
#define VEXO_APP_COMBINEFORM_H

#include <QImage>
#include <QWidget>

namespace Ui {
class CombineForm;
}

class CombineForm : public QWidget {
    Q_OBJECT
public:
    explicit CombineForm(QWidget* parent = nullptr);
    ~CombineForm() override;

signals:
    /* True once two pictures are collected, false when the window is emptied. */
    void FileIsFull(bool full);
    /* The joined image, or an empty image when the window closed without a merge. */
    void CombineResult(QImage image);

public slots:
    void GetFileName(QString path);
    void on_btnMerge_clicked();
    void on_btnClose_clicked();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QStringList Collected() const;
    /* Deletes the collected files and empties the list. */
    void DropCollected();

    Ui::CombineForm* ui;
    bool merged = false;
};

#endif
