// The document writer where the application has no "models" folder (this
// test program has none beside it): the documents are written without a
// text layer, and the writer and the scanner window say why.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QImage>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <cstdlib>

#include "GuiTest.h"
#include "SaneTestBackend.h"
#include "combineimage2pfdorofd.h"
#include "scannerform.h"

namespace {

using vexo_app_test::ModalAnswerer;
using vexo_app_test::WaitFor;

// The message names the program's own directory, so it can only be built at run time, once the
// application object exists. Both tests compare the whole text, including the path.
QString LeftOut() {
    return QStringLiteral("未找到文字识别模型（%1/models）").arg(QCoreApplication::applicationDirPath());
}

TEST(RecognitionWithoutModels, DocumentsAreWrittenWithoutTextAndTheWriterSaysWhy) {
    // A models folder beside the program would make every later expectation meaningless, so the
    // test stops here.
    ASSERT_FALSE(QFileInfo::exists(QCoreApplication::applicationDirPath() + "/models"));

    QTemporaryDir dir;
    QImage page(400, 200, QImage::Format_RGB888);
    page.fill(Qt::white);
    const QString path = dir.filePath("page.png");
    ASSERT_TRUE(page.save(path));

    CombineImage2PFDOrOFD writer;
    const OcrResult result = writer.OcrImage(page);
    EXPECT_TRUE(result.textBlocks.empty());
    EXPECT_TRUE(result.strRes.empty());
    EXPECT_TRUE(result.boxImg.empty());
    EXPECT_EQ(result.dbNetTime, 0.0);
    EXPECT_EQ(result.detectTime, 0.0);

    // The true asks for a text layer. Its absence does not count as a failure: the call still
    // returns 1, and the reason is available only from TextLayerLeftOut().
    ASSERT_EQ(writer.Images2PDF(path, dir.filePath("out.pdf"), true), 1);
    EXPECT_EQ(writer.TextLayerLeftOut(), LeftOut());
    QProcess fonts;
    fonts.start("pdffonts", {dir.filePath("out.pdf")});
    // pdffonts prints a row of column names and a row of dashes before any font, hence the two
    // newlines expected below.
    ASSERT_TRUE(fonts.waitForFinished());
    EXPECT_EQ(fonts.readAll().count('\n'), 2);  // the header only: no text, no font
    EXPECT_EQ(writer.Images2OFD(path, dir.filePath("out.ofd"), true), 1);
    EXPECT_EQ(writer.TextLayerLeftOut(), LeftOut());
    // Without a request for text nothing was left out, so this call must also clear the reason
    // kept from the call before.
    EXPECT_EQ(writer.Images2OFD(path, dir.filePath("plain.ofd"), false), 1);
    EXPECT_TRUE(writer.TextLayerLeftOut().isEmpty());
}

TEST(RecognitionWithoutModels, TheScannerWindowSaysTheTextLayerWasLeftOut) {
    setenv("VEXO_RELAY_SHEETS", "1", 1);
    vexo_app_test::SaneTestBackend sane("relay");
    QTemporaryDir out;
    // The temporary QSettings is destroyed at the end of this statement and writes its file then,
    // before the window is built.
    QSettings(vexo_app_test::HomeDir() + "/VexoScanner.ini", QSettings::IniFormat).setValue("Vexo/savePath", out.path());
    ScannerForm window(nullptr);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto* start = window.findChild<QPushButton*>("btnStartScan");
    start->click();
    ASSERT_TRUE(WaitFor([start] { return start->isEnabled(); }, 20000));
    ASSERT_EQ(window.findChild<QListWidget*>("listWidget")->count(), 1);

    // The answerer has to exist before the merges, whose modal dialogs would otherwise wait for a
    // user. The chosen file is set anew before each merge.
    ModalAnswerer answerer;
    answerer.chosenFile = out.filePath("double.pdf");
    window.mergePDFDouble();
    answerer.chosenFile = out.filePath("double.ofd");
    window.mergeOFDDouble();
    EXPECT_EQ(answerer.messages, QStringList({QStringLiteral("PDF合并成功！\n未添加文字层：") + LeftOut(),
                                              QStringLiteral("OFD合并成功！\n未添加文字层：") + LeftOut()}));
    // The variable belongs to the whole process and would otherwise reach tests that run later.
    unsetenv("VEXO_RELAY_SHEETS");
}

}  // namespace
