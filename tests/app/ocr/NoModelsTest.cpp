// The document writer's recognition call where the application has no
// "models" folder (this test program has none beside it): no text and no
// failure, in PDF and OFD documents alike.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdlib>

#include "combineimage2pfdorofd.h"

// Leaks of the system's font library, not of this program.
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}

namespace {

TEST(RecognitionWithoutModels, DocumentsAreWrittenWithoutText) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // The application object stays until the process ends, as the platform
    // plugin's objects do.
    static int argc = 1;
    static char name[] = "no_models";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* app = new QGuiApplication(argc, argv);
    ASSERT_NE(app, nullptr);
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

    ASSERT_EQ(writer.Images2PDF(path, dir.filePath("out.pdf"), true), 1);
    QProcess fonts;
    fonts.start("pdffonts", {dir.filePath("out.pdf")});
    ASSERT_TRUE(fonts.waitForFinished());
    EXPECT_EQ(fonts.readAll().count('\n'), 2);  // the header only: no text, no font
    EXPECT_EQ(writer.Images2OFD(path, dir.filePath("out.ofd"), true), 1);
}

}  // namespace
