/* The page-collection window of the document camera: collects captured
 * pages, which the user may turn or delete, and writes them into one PDF
 * or OFD document, optionally with the recognised text as a hidden layer. */
#ifndef VEXO_APP_PDFMERGE_H
#define VEXO_APP_PDFMERGE_H

#include <QWidget>

namespace Ui {
class PDFMerge;
}
class ThumbnailList;

class PDFMerge : public QWidget {
    Q_OBJECT
public:
    explicit PDFMerge(QWidget* parent = nullptr);
    ~PDFMerge() override;

signals:
    /* The document just written, or an empty text when the window closed
     * without one. */
    void MergeResult(QString pdfFileName);

public slots:
    void GetFileName(QString fileName);
    void on_listWidget_customContextMenuRequested(const QPoint& pos);
    void rotateLeft();
    void rotateRight();
    void deleteItem();
    void clearItems();
    void on_pushButton_clicked();
    void on_btnClose_clicked();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    Ui::PDFMerge* ui;
    ThumbnailList* pages;
    bool written = false;
};

#endif
