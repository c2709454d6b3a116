// The camera window's companion windows with captures from the emulated
// camera: the page collection writes a double-layer PDF (checked with qpdf
// and poppler) and keeps the captures when a write fails; the two-image
// merge turns, deletes and joins its two pictures.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QRadioButton>
#include <QTimer>

#include "CameraWindowFixture.h"
#include "DocumentCheck.h"

namespace {

using vexo_app_test::AppCameraWindowTest;
using Access = MainWidgetTestAccess;
using vexo_app_test::ModalAnswerer;
using vexo_app_test::RunTool;

// Adds to the camera fixture a card with large text, which lies in the emulated picture so that
// text recognition has something to find, and helpers that take screenshots and answer context
// menus.
class CollectionWindows : public AppCameraWindowTest {
protected:
    void SetUp() override {
        AppCameraWindowTest::SetUp();
        // Large text pasted on the emulated sheet, for the recogniser to find.
        const QString card = vexo_app_test::HomeDir() + "/text.png";
        QImage text(480, 480, QImage::Format_RGB888);
        text.fill(Qt::white);
        QPainter painter(&text);
        QFont font(QStringLiteral("WenQuanYi Zen Hei"));
        font.setPixelSize(64);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(QRect(20, 40, 460, 100), Qt::AlignLeft, QStringLiteral("文档合并"));
        painter.drawText(QRect(20, 200, 460, 100), Qt::AlignLeft, QStringLiteral("2024"));
        painter.end();
        ASSERT_TRUE(text.save(card));
        // The card goes in through the same variable as the barcodes of the camera window tests.
        // It is set before a test opens the window, and TearDown removes it so that later tests do
        // not see the card.
        qputenv("VEXO_CAMERA_EMU_BARCODE", QFile::encodeName(card));
    }
    void TearDown() override {
        qunsetenv("VEXO_CAMERA_EMU_BARCODE");
        AppCameraWindowTest::TearDown();
    }
    /* The window as it is on the screen; also saved into $VEXO_TEST_SHOTS when set. */
    QImage Screenshot(QWidget* w, const char* name) {
        const QImage shot = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QString folder = qEnvironmentVariable("VEXO_TEST_SHOTS");
        if (!folder.isEmpty()) shot.save(folder + "/" + name);
        return shot;
    }
    // Sorted by name, which for names by order is the order of capture, so index 1 is the second
    // picture.
    QStringList Captures() { return QDir(folder).entryList(QDir::Files, QDir::Name); }
    /* Chooses the menu action `text` for the entry at row of list: the menu
     * is answered as soon as it is up, however long that takes. */
    void ChooseFromMenu(QListWidget* list, int row, const QString& text) {
        // The menu holds up the call below in an event loop of its own, so the timer has to be
        // running before it opens; a tick then finds the popup, triggers the action and closes the
        // menu.
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu) return;
            poll.stop();
            for (QAction* action : menu->actions())
                if (action->text() == text) action->trigger();
            menu->close();
        });
        poll.start(20);
        const QPoint at = list->visualItemRect(list->item(row)).center();
        QMetaObject::invokeMethod(list->window(), "on_listWidget_customContextMenuRequested", Q_ARG(QPoint, at));
        // A timer still running means that the call came back without a menu having been seen.
        // Callers wait for the action's effect themselves.
        EXPECT_FALSE(poll.isActive()) << "no menu for row " << row;
    }
};

TEST_F(CollectionWindows, CollectedCapturesBecomeADoubleLayerPdf) {
    OpenWithCamera();
    SelectFormat("png");
    Button("btnCapturePDF")->click();
    PDFMerge* collection = Access::collection(*window);
    ASSERT_NE(collection, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(collection));
    EXPECT_EQ(collection->pos(), window->pos() + QPoint(window->width() + 2, 0));
    EXPECT_FALSE(Button("btnCaptureCard")->isEnabled());
    for (int i = 0; i < 3; ++i) Capture();
    QListWidget* pages = collection->findChild<QListWidget*>("listWidget");
    ASSERT_EQ(pages->count(), 3);
    EXPECT_EQ(pages->item(2)->text(), QStringLiteral("3"));
    EXPECT_EQ(List()->count(), 0);  // captures go to the collection, not the camera's list
    const QStringList captured = Captures();
    ASSERT_EQ(captured.size(), 3);

    // Delete the second page; the next capture is numbered by the count again.
    ChooseFromMenu(pages, 1, QStringLiteral("删除"));
    ASSERT_TRUE(vexo_app_test::WaitFor([&] { return pages->count() == 2; }));
    EXPECT_FALSE(QFile::exists(folder + "/" + captured[1]));
    Capture();
    // Two entries were left, so the new label is 2 + 1 = 3.
    EXPECT_EQ(pages->item(2)->text(), QStringLiteral("3"));
    // Turn the first page: its file is saved turned.
    const QSize before = QImage(pages->item(0)->toolTip()).size();
    ChooseFromMenu(pages, 0, QStringLiteral("右旋转"));
    // The picture is loaded from disk on each poll, so the wait ends once the turned file has been
    // written, for example 400x300 as 300x400.
    ASSERT_TRUE(vexo_app_test::WaitFor([&] { return QImage(pages->item(0)->toolTip()).size() == before.transposed(); }));

    const QImage shot = Screenshot(collection, "collection.png");
    EXPECT_EQ(shot.size(), QSize(310, 700));
    EXPECT_EQ(shot.pixel(4, 350), qRgb(180, 180, 180));  // the window's grey
    const QWidget* generate = collection->findChild<QPushButton*>("pushButton");
    // The point lies 6 pixels inside the button's left edge at half its height; mapTo turns it
    // into coordinates of the grabbed window.
    const QColor button = shot.pixelColor(generate->mapTo(collection, QPoint(6, generate->height() / 2)));
    EXPECT_GT(button.red(), 150);  // red
    EXPECT_GT(button.red() - button.green(), 80);

    collection->findChild<QCheckBox*>("ckbDouble")->setChecked(true);
    const QStringList sources = {pages->item(0)->toolTip(), pages->item(1)->toolTip(), pages->item(2)->toolTip()};
    QList<QImage> pictures;
    // The pictures are loaded before the document is made, because their files are deleted once it
    // has been written.
    for (const QString& s : sources) pictures << QImage(s);
    const QString pdf = vexo_app_test::HomeDir() + "/out/pages";  // ".pdf" is added
    QDir().mkpath(vexo_app_test::HomeDir() + "/out");
    // Starting from "none" tells an emitted empty name from no signal at all.
    QString result = QStringLiteral("none");
    QObject::connect(collection, &PDFMerge::MergeResult, [&](const QString& name) { result = name; });
    {
        ModalAnswerer answerer;
        answerer.chosenFile = pdf;
        collection->findChild<QPushButton*>("pushButton")->click();
        EXPECT_TRUE(answerer.messages.isEmpty()) << answerer.messages.join(' ').toStdString();
    }
    EXPECT_EQ(result, pdf + ".pdf");
    EXPECT_FALSE(collection->isVisible());
    EXPECT_TRUE(Captures().isEmpty());  // the collection's files are gone once written
    ASSERT_EQ(List()->count(), 1);      // the document is listed in the camera window
    EXPECT_EQ(Listed(0), pdf + ".pdf");
    EXPECT_TRUE(Button("btnCaptureCard")->isEnabled());

    EXPECT_EQ(RunTool("qpdf", {"--check", pdf + ".pdf"}).exitCode, 0);
    EXPECT_TRUE(RunTool("pdffonts", {pdf + ".pdf"}).out.contains("DroidSansFallback"));
    // Blanks are removed since pdftotext may put some between recognised characters, which would
    // break the search.
    const QString text = RunTool("pdftotext", {pdf + ".pdf", "-"}).out.remove(' ');
    // One of the three pages has been turned, so two hits are asked for and a third is not relied
    // on.
    EXPECT_GE(text.count(QStringLiteral("文档合并")), 2) << text.toStdString();
    EXPECT_GE(text.count(QStringLiteral("2024")), 2) << text.toStdString();
    for (int i = 0; i < 3; ++i) {
        // Pages count from 1, and each is rendered at the size of its source so that the two can
        // be compared directly.
        const QImage page = vexo_app_test::RenderPdfPage(pdf + ".pdf", i + 1, pictures[i].size());
        EXPECT_LT(vexo_app_test::MeanDifference(page, pictures[i]), 1.0) << "page " << i + 1;
    }
}

TEST_F(CollectionWindows, AFailedWriteKeepsTheCaptures) {
    OpenWithCamera();
    Button("btnCapturePDF")->click();
    PDFMerge* collection = Access::collection(*window);
    ASSERT_NE(collection, nullptr);
    Capture();
    Capture();
    const QStringList captured = Captures();
    ASSERT_EQ(captured.size(), 2);
    collection->findChild<QComboBox*>("cmbFormat")->setCurrentIndex(1);  // OFD
    bool emitted = false;
    QObject::connect(collection, &PDFMerge::MergeResult, [&] { emitted = true; });
    {
        ModalAnswerer answerer;
        // This folder is not created, so writing must fail. The message is compared by its start
        // alone, which leaves the rest free to vary.
        answerer.chosenFile = vexo_app_test::HomeDir() + "/no/such/folder/doc.ofd";
        collection->findChild<QPushButton*>("pushButton")->click();
        // ASSERT ends the test here on a wrong count, as messages[0] would be out of range in an
        // empty list.
        ASSERT_EQ(answerer.messages.size(), 1);
        EXPECT_TRUE(answerer.messages[0].startsWith(QStringLiteral("文件生成失败"))) << answerer.messages[0].toStdString();
    }
    EXPECT_FALSE(emitted);
    EXPECT_TRUE(collection->isVisible());
    // After a failure the files, the entries and the window all stay, so the user can try another
    // place.
    EXPECT_EQ(Captures(), captured);
    EXPECT_EQ(collection->findChild<QListWidget*>("listWidget")->count(), 2);

    // Cancelling the dialog keeps everything too; closing with "No" keeps the window.
    {
        ModalAnswerer answerer;  // no file chosen: cancel
        collection->findChild<QPushButton*>("pushButton")->click();
    }
    EXPECT_EQ(Captures(), captured);
    {
        ModalAnswerer answerer;
        // "No" to the warning must leave window and files untouched; "Yes" below deletes the
        // files.
        answerer.reply = QMessageBox::No;
        collection->findChild<QPushButton*>("btnClose")->click();
        EXPECT_EQ(answerer.messages, QStringList{QStringLiteral("关闭窗口所拍摄文件将被删除，确定要关闭吗？")});
    }
    EXPECT_TRUE(collection->isVisible());
    EXPECT_EQ(Captures(), captured);
    {
        ModalAnswerer answerer;
        answerer.reply = QMessageBox::Yes;
        collection->findChild<QPushButton*>("btnClose")->click();
    }
    EXPECT_FALSE(collection->isVisible());
    EXPECT_TRUE(Captures().isEmpty());
    EXPECT_EQ(List()->count(), 0);
    // Closing sends MergeResult too; with nothing made, the camera window's list stays empty and
    // its collection button is free again.
    EXPECT_TRUE(emitted);  // the empty result
    EXPECT_TRUE(Button("btnCapturePDF")->isEnabled());
}

TEST_F(CollectionWindows, TheMergeWindowTurnsDeletesAndJoinsItsPictures) {
    OpenWithCamera();
    SelectFormat("png");
    Button("btnCaptureCard")->click();
    CombineForm* combine = Access::combine(*window);
    ASSERT_NE(combine, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(combine));
    EXPECT_EQ(combine->size(), QSize(310, 498));
    // full keeps the signals in order, so a repeated or missing one shows: true at two pictures,
    // false after a deletion, true again.
    QList<bool> full;
    QObject::connect(combine, &CombineForm::FileIsFull, [&](bool f) { full << f; });
    QListWidget* pictures = combine->findChild<QListWidget*>("listWidget");
    Capture();
    Capture();
    EXPECT_EQ(full, QList<bool>{true});
    EXPECT_FALSE(Button("btnCapture")->isEnabled());
    // The file does not exist, which does not matter here: with two entries present, the call adds
    // nothing and sends no signal.
    combine->GetFileName(folder + "/third.png");  // a third picture is ignored
    EXPECT_EQ(pictures->count(), 2);
    EXPECT_EQ(full, QList<bool>{true});

    // Delete the first, capture again: full again.
    const QString gone = pictures->item(0)->toolTip();
    ChooseFromMenu(pictures, 0, QStringLiteral("删除"));
    ASSERT_TRUE(vexo_app_test::WaitFor([&] { return pictures->count() == 1; }));
    EXPECT_FALSE(QFile::exists(gone));
    EXPECT_EQ(full, (QList<bool>{true, false}));
    EXPECT_TRUE(Button("btnCapture")->isEnabled());
    Capture();
    EXPECT_EQ(full, (QList<bool>{true, false, true}));

    // Turn the second picture left, then merge side by side.
    const QImage first(pictures->item(0)->toolTip());
    const QSize upright = QImage(pictures->item(1)->toolTip()).size();
    ChooseFromMenu(pictures, 1, QStringLiteral("左旋转"));
    ASSERT_TRUE(
        vexo_app_test::WaitFor([&] { return QImage(pictures->item(1)->toolTip()).size() == upright.transposed(); }));
    const QImage second(pictures->item(1)->toolTip());
    const QImage shot = Screenshot(combine, "merge.png");
    EXPECT_EQ(shot.size(), QSize(310, 498));
    EXPECT_EQ(shot.pixel(4, 250), qRgb(180, 180, 180));
    combine->findChild<QRadioButton*>("radioButton_2")->setChecked(true);
    combine->findChild<QPushButton*>("pushButton")->click();
    EXPECT_FALSE(combine->isVisible());
    ASSERT_EQ(List()->count(), 1);
    const QImage merged(Listed(0));
    // Side by side, the widths add up and the larger height counts: 400x300 beside 300x400 gives
    // 700x400.
    EXPECT_EQ(merged.size(), QSize(first.width() + second.width(), qMax(first.height(), second.height())));
    EXPECT_EQ(Captures(), QStringList{QFileInfo(Listed(0)).fileName()});
    // The part below the lower picture is white.
    if (second.height() < merged.height())
        EXPECT_EQ(merged.pixel(first.width() + 1, merged.height() - 1), qRgb(255, 255, 255));
}

TEST_F(CollectionWindows, AMergedPictureThatCannotBeSavedKeepsBothCaptures) {
    OpenWithCamera();
    Button("btnCaptureCard")->click();
    CombineForm* combine = Access::combine(*window);
    ASSERT_NE(combine, nullptr);
    Capture();
    Capture();
    const QStringList captured = Captures();
    ASSERT_EQ(captured.size(), 2);
    // A name longer than the file system allows: the merged picture cannot be saved.
    Child<QLineEdit>("tbPre")->setText(QString(300, 'n'));
    {
        // The captures were saved under the normal prefix, and just the merged picture gets the
        // long name. The failure so comes at the last step, when the parts must not have been
        // deleted yet.
        ModalAnswerer answerer;
        combine->findChild<QPushButton*>("pushButton")->click();
        EXPECT_EQ(answerer.messages, QStringList{QStringLiteral("文件保存失败，请检查保存路径！")});
    }
    EXPECT_EQ(Captures(), captured);
    EXPECT_EQ(List()->count(), 0);
    // Capturing is possible again although the merge failed.
    EXPECT_TRUE(Button("btnCapture")->isEnabled());
}

TEST_F(CollectionWindows, AVanishedPictureKeepsTheOtherCapture) {
    OpenWithCamera();
    Button("btnCaptureCard")->click();
    CombineForm* combine = Access::combine(*window);
    Capture();
    Capture();
    const QStringList captured = Captures();
    ASSERT_EQ(captured.size(), 2);
    // The file goes while its entry stays in the list, so the loss comes to light when the
    // pictures are merged.
    ASSERT_TRUE(QFile::remove(folder + "/" + captured[0]));
    {
        ModalAnswerer answerer;
        combine->findChild<QPushButton*>("pushButton")->click();
        EXPECT_EQ(answerer.messages.size(), 1);
    }
    EXPECT_TRUE(combine->isVisible());
    // The lost picture's entry is dropped and the other file stays, which leaves room for a new
    // capture.
    EXPECT_EQ(Captures(), QStringList{captured[1]});
    EXPECT_EQ(combine->findChild<QListWidget*>("listWidget")->count(), 1);
    EXPECT_TRUE(Button("btnCapture")->isEnabled());
    EXPECT_EQ(List()->count(), 0);
    {
        ModalAnswerer answerer;
        // One picture is left and a merge needs two, so this second click gets the message about
        // the number of pictures.
        combine->findChild<QPushButton*>("pushButton")->click();
        EXPECT_EQ(answerer.messages, QStringList{QStringLiteral("图片数量不足，无法合并！")});
    }
}

}  // namespace
