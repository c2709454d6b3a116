/*
 * Drives the camera window through its real widgets, with emulated cameras, and checks the list,
 * the saved files, the stored settings and the messages shown. What the window reads on opening
 * (stored settings, camera descriptions, environment variables) is prepared first; then Open or
 * OpenWithCamera creates the window, and the test captures. The fixture supplies window, folder
 * and helpers such as Child, List and Capture; Capture returns the messages that came up, so an
 * empty result means that none was shown. Frames arrive while the event loop runs, so after a
 * switch of size or crop the tests wait for a fitting frame before they check a picture's size.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImageWriter>
#include <QLabel>
#include <QRegularExpression>
#include <QLCDNumber>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <functional>

#include "CameraWindowFixture.h"
#include "TempDir.h"

namespace {

using Access = MainWidgetTestAccess;
using vexo_app_test::HomeDir;
using vexo_app_test::ModalAnswerer;
using vexo_app_test::WaitFor;
using vexo_app_test::XdgOpenStub;

using AppCameraWindowTest = vexo_app_test::AppCameraWindowTest;

TEST_F(AppCameraWindowTest, FirstStartStoresTheDefaultsAndShowsThePreviewWithTheOutline) {
    Open();
    ASSERT_TRUE(Access::camera(*window));
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    EXPECT_EQ(Child<QLineEdit>("tbPath")->text(), desktop);
    EXPECT_TRUE(Child<QRadioButton>("rbtnOrderName")->isChecked());
    QStringList formats;
    // The window's format list must match Qt's own list of writable formats, in the same order and
    // in lower case, because the settings store a position in it and not a name.
    for (const QByteArray& f : QImageWriter::supportedImageFormats()) formats << QString(f).toLower();
    QComboBox* format = Child<QComboBox>("cmbFormat");
    ASSERT_EQ(format->count(), formats.size());
    for (int i = 0; i < formats.size(); ++i) EXPECT_EQ(format->itemText(i), formats[i]);
    EXPECT_EQ(format->currentIndex(), 0);
    EXPECT_GT(Child<QComboBox>("cmbResolution")->count(), 0);
    EXPECT_TRUE(Child<QComboBox>("cmbResolution")->itemText(0).contains('*'));
    {
        QSettings file(HomeDir() + "/VexoCamConfig.ini", QSettings::IniFormat);
        window->close();  // settings are flushed from the event loop
        QTest::qWait(50);
    }
    delete window;
    window = nullptr;
    QSettings file(HomeDir() + "/VexoCamConfig.ini", QSettings::IniFormat);
    EXPECT_EQ(file.value("Vexo/colorType").toString(), "0");
    EXPECT_EQ(file.value("Vexo/formatType").toString(), "0");
    EXPECT_EQ(file.value("Vexo/cutType").toString(), "0");
    EXPECT_EQ(file.value("Vexo/savePath").toString(), desktop);
    // The prefix and the naming mode are not written by a first start; a missing nameType goes
    // with the "by order" button checked above.
    EXPECT_FALSE(file.contains("Vexo/pre"));
    EXPECT_FALSE(file.contains("Vexo/nameType"));
}

TEST_F(AppCameraWindowTest, ScreenshotShowsTheLivePreviewWithTheDetectedOutline) {
    OpenWithCamera();
    QImage shot;
    // The outline is drawn in green over the live picture of the desk.
    const auto outlined = [&] {
        // The grab is repeated on every poll, and the last one stays in shot for the checks that
        // follow the wait.
        shot = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
        int green = 0;
        for (int y = 90; y < 570; ++y)
            for (int x = 330; x < 970; ++x) {
                const QRgb p = shot.pixel(x, y);
                // A pixel counts as outline when green is above 200 and both red and blue are
                // below 80. White paper and grey content fail this, as their three channels lie
                // close together.
                if (qGreen(p) > 200 && qRed(p) < 80 && qBlue(p) < 80) ++green;
            }
        return green > 300;
    };
    EXPECT_TRUE(WaitFor(outlined, 15000));
    shot.save(QCoreApplication::applicationDirPath() + "/screenshot-camera.png");
    EXPECT_EQ(shot.size(), QSize(1200, 700));
    // A bright sheet lies in the preview, the settings panel and list beside it.
    int bright = 0;
    for (int y = 100; y < 560; y += 4)
        for (int x = 340; x < 960; x += 4)
            if (qGray(shot.pixel(x, y)) > 200) ++bright;
    // Steps of 4 give 115 rows of 155 points, 17825 samples, so 1000 bright ones are about 6
    // percent of the area.
    EXPECT_GT(bright, 1000);
    EXPECT_GT(qRed(shot.pixel(1180, 12)), 150);  // the red close button
}

TEST_F(AppCameraWindowTest, CapturesAreNamedByOrderAfterExistingFilesAndByTime) {
    for (const char* name : {"A00001.jpg", "A00002.jpg"}) vexo_test::WriteFile((folder + "/" + name).toStdString(), "x");
    OpenWithCamera();
    Child<QLineEdit>("tbPre")->setText("A");
    SelectFormat("jpg");
    EXPECT_TRUE(Capture().isEmpty());
    EXPECT_TRUE(Capture().isEmpty());
    SelectFormat("png");
    // The suffix does not start a new count: after A00004.jpg comes A00005.png, though there is no
    // other png file.
    Capture();
    EXPECT_EQ(Listed(), (QStringList{"A00003.jpg", "A00004.jpg", "A00005.png"}));
    EXPECT_EQ(Listed(0), folder + "/A00003.jpg");
    EXPECT_FALSE(QImage(Listed(2)).isNull());
    EXPECT_EQ(Child<QLCDNumber>("lcdCount")->intValue(), 3);
    EXPECT_EQ(List()->currentRow(), 2);

    Child<QRadioButton>("rbtnTimeName")->setChecked(true);
    Capture();
    Capture();
    const QString first = QFileInfo(Listed(3)).completeBaseName(), second = QFileInfo(Listed(4)).completeBaseName();
    // The 17 digits are the date (8), the time (6) and the milliseconds (3).
    EXPECT_TRUE(QRegularExpression("^A\\d{17}$").match(first).hasMatch()) << first.toStdString();
    // Both names have the same prefix and length, so text order is time order; two equal stamps
    // would fail here.
    EXPECT_LT(first, second);
}

TEST_F(AppCameraWindowTest, MissingFolderOrFailedSaveIsReportedAndNotListed) {
    OpenWithCamera();
    // The folder vanishes while the window is open, so its existence has to be tested at the
    // capture and not just when the path is set.
    QDir(folder).removeRecursively();
    EXPECT_EQ(Capture(), QStringList{QStringLiteral("未设置文件保存路径或路径不存在，请重新设置！")});
    EXPECT_EQ(Access::count(*window), 0);
    ASSERT_TRUE(QDir().mkpath(folder));
    // A name longer than the file system allows cannot be written.
    Child<QLineEdit>("tbPre")->setText(QString(300, 'n'));
    // 300 letters exceed the 255 bytes that common Linux file systems allow for a name. The folder
    // exists again, so it is the save itself that fails, with a message of its own.
    EXPECT_EQ(Capture(), QStringList{QStringLiteral("文件保存失败，请检查保存路径！")});
    EXPECT_EQ(List()->count(), 0);
    EXPECT_EQ(Access::count(*window), 0);
    EXPECT_TRUE(Button("btnCapture")->isEnabled());
}

TEST_F(AppCameraWindowTest, CropModeAndColourTypeShapeTheSavedFile) {
    OpenWithCamera();
    SelectFormat("png");
    Capture();
    const QImage cropped(Listed(0));
    Child<QComboBox>("cmbCutType")->setCurrentIndex(1);
    // The new mode reaches the picture with a later frame; capturing at once could still save a
    // cropped one.
    ASSERT_TRUE(WaitForSize(Resolution()));
    Capture();
    const QImage whole(Listed(1));
    ASSERT_FALSE(cropped.isNull());
    ASSERT_FALSE(whole.isNull());
    EXPECT_EQ(whole.size(), Resolution());
    EXPECT_LT(cropped.width() * cropped.height(), whole.width() * whole.height());

    Child<QComboBox>("cmbColor")->setCurrentIndex(1);
    Capture();
    Child<QComboBox>("cmbColor")->setCurrentIndex(2);
    Capture();
    const QImage gray = QImage(Listed(2)).convertToFormat(QImage::Format_RGB32);
    const QImage bw = QImage(Listed(3)).convertToFormat(QImage::Format_RGB32);
    bool grayOk = true, bwOk = true;
    // One loop reads both pictures with the bounds of gray. This needs bw to be the same size,
    // which holds because both are whole frames at one resolution.
    for (int y = 0; y < gray.height(); y += 7)
        for (int x = 0; x < gray.width(); x += 7) {
            const QRgb p = gray.pixel(x, y);
            grayOk &= qRed(p) == qGreen(p) && qGreen(p) == qBlue(p);
            const int v = qGray(bw.pixel(x, y));
            bwOk &= v == 0 || v == 255;
        }
    EXPECT_TRUE(grayOk);
    EXPECT_TRUE(bwOk);
    Config stored;
    EXPECT_EQ(stored.Get("Vexo", "colorType").toInt(), 2);
    EXPECT_EQ(stored.Get("Vexo", "cutType").toInt(), 1);
}

TEST_F(AppCameraWindowTest, SwitchesResolutionAndCamera) {
    // Two cameras, separated by ";": the first offers two sizes, the second just one, so the list
    // of sizes has to be rebuilt when the camera changes.
    vexo_app_test::UseEmulatedCameras(
        "0:sizes=1280x720+640x480,formats=YUYV+MJPG;"
        "2:name=Second Camera,vid=0c45,pid=6340,serial=VX0002,sizes=800x600");
    OpenWithCamera();
    Child<QComboBox>("cmbCutType")->setCurrentIndex(1);
    QComboBox* resolution = Child<QComboBox>("cmbResolution");
    ASSERT_EQ(resolution->itemText(1), "640*480");
    resolution->setCurrentIndex(1);
    ASSERT_TRUE(Access::camera(*window));
    ASSERT_TRUE(WaitForSize(QSize(640, 480)));
    SelectFormat("png");
    Capture();
    EXPECT_EQ(QImage(Listed(0)).size(), QSize(640, 480));

    Child<QComboBox>("cmbDevice")->setCurrentIndex(1);
    ASSERT_TRUE(Access::camera(*window));
    EXPECT_EQ(resolution->count(), 1);
    EXPECT_EQ(resolution->itemText(0), "800*600");
    ASSERT_TRUE(WaitForSize(QSize(800, 600)));
    Capture();
    EXPECT_EQ(QImage(Listed(1)).size(), QSize(800, 600));
}

TEST_F(AppCameraWindowTest, AnAbsentSecondCameraLeavesTheWindowWithoutCamera) {
    OpenWithCamera();
    Child<QComboBox>("cmbDevice")->setCurrentIndex(1);
    EXPECT_FALSE(Access::camera(*window));
    EXPECT_TRUE(Capture().isEmpty());
    EXPECT_EQ(List()->count(), 0);
    Button("btnRotateRight")->click();
    // Without a camera the turn is ignored, so rotation stays at 0 and nothing carries over to the
    // camera chosen next.
    EXPECT_EQ(Access::rotation(*window), 0);
    Child<QComboBox>("cmbDevice")->setCurrentIndex(0);
    EXPECT_TRUE(Access::camera(*window));
    // Rotation counts quarter turns and wraps at 4: four turns right end at 0 again, and one turn
    // left from 0 gives 3, not -1.
    for (int i = 0; i < 4; ++i) Button("btnRotateRight")->click();
    EXPECT_EQ(Access::rotation(*window), 0);
    Button("btnRotateLeft")->click();
    EXPECT_EQ(Access::rotation(*window), 3);
}

TEST_F(AppCameraWindowTest, BarcodeCaptureTakesOneSafeNameAndNeverReplaces) {
    // "../../x/y" loses its slashes and leading dots and becomes "xy", so the file stays in the
    // chosen folder.
    const struct {
        const char* text;
        const char* name;
    } cases[] = {{"123", "123.png"}, {"../../x/y", "xy.png"}};
    for (const auto& c : cases) {
        const QString code = HomeDir() + "/code.png";
        int status = -1;
        vexo_test::RunCommand(std::string("qrencode -s 8 -m 2 -o '") + code.toStdString() + "' '" + c.text + "'",
                              &status);
        ASSERT_EQ(status, 0);
        qputenv("VEXO_CAMERA_EMU_BARCODE", QFile::encodeName(code));
        OpenWithCamera();
        SelectFormat("png");
        Capture("btnBarCodeCapture");
        ASSERT_EQ(List()->count(), 1);
        EXPECT_EQ(Listed(0), folder + "/" + c.name) << c.text;
        // The same code again: the existing file is kept, the capture keeps its number.
        Capture("btnBarCodeCapture");
        ASSERT_EQ(List()->count(), 2);
        // The name from the code is taken, so the second capture falls back to its name by order:
        // 00002, though no 00001 exists.
        EXPECT_EQ(List()->item(1)->text(), "00002.png");
        EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 2) << QDir(folder).entryList().join(",").toStdString();
        // Window and folder are both made afresh, so the second case starts from an empty list
        // again and its repeated capture is 00002 too.
        delete window;
        window = nullptr;
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
    }
    qunsetenv("VEXO_CAMERA_EMU_BARCODE");
}

TEST_F(AppCameraWindowTest, MergesTwoCapturesIntoOneListedImage) {
    OpenWithCamera();
    SelectFormat("png");
    Button("btnCaptureCard")->click();
    CombineForm* combine = Access::combine(*window);
    ASSERT_NE(combine, nullptr);
    EXPECT_TRUE(combine->isVisible());
    EXPECT_EQ(combine->pos(), window->pos() + QPoint(window->width() + 2, 0));
    EXPECT_FALSE(Button("btnSerierCapture")->isEnabled());
    Capture();
    Capture();
    EXPECT_FALSE(Button("btnCapture")->isEnabled());  // the merge window is full
    EXPECT_EQ(List()->count(), 0);
    ASSERT_EQ(QDir(folder).entryList(QDir::Files).size(), 2);
    // One part is loaded now, because merging deletes both files.
    const QImage part(folder + "/" + QDir(folder).entryList(QDir::Files).first());

    combine->findChild<QPushButton*>("pushButton")->click();
    ASSERT_EQ(List()->count(), 1);
    // The two parts used the numbers 1 and 2, so the merged picture is 00003 even though it ends
    // up alone in the folder.
    EXPECT_EQ(Listed(), QStringList{"00003.png"});
    const QImage merged(Listed(0));
    // By default the pictures are stacked, so two parts of equal height give twice that height.
    EXPECT_EQ(merged.height(), 2 * part.height());
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{"00003.png"});
    EXPECT_TRUE(Button("btnSerierCapture")->isEnabled());
    EXPECT_TRUE(Button("btnCapture")->isEnabled());
}

TEST_F(AppCameraWindowTest, SeriesCapturesOncePerPageChange) {
    const QString scene = HomeDir() + "/scene";
    // The emulated camera follows this file while it runs, so rewriting it later in the test
    // changes the page under the camera.
    vexo_test::WriteFile(scene.toStdString(), "8");
    qputenv("VEXO_CAMERA_EMU_SCENE_FILE", QFile::encodeName(scene));
    OpenWithCamera();
    {
        ModalAnswerer answerer;
        Child<QComboBox>("cmbCutType")->setCurrentIndex(1);
        Button("btnSerierCapture")->click();
        QTest::qWait(50);
        EXPECT_EQ(answerer.messages, QStringList{QStringLiteral("原图模式下无法进行自动检测连拍！")});
        EXPECT_EQ(Access::series(*window), nullptr);
        Child<QComboBox>("cmbCutType")->setCurrentIndex(0);
    }
    Button("btnSerierCapture")->click();
    SeriesCaptureDialog* dialog = Access::series(*window);
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(WaitFor([&] { return List()->count() == 1; }, 20000));
    EXPECT_EQ(dialog->findChild<QProgressBar*>("prb")->value(), 5);
    QTest::qWait(2000);  // the same page lies still: no second capture
    EXPECT_EQ(List()->count(), 1);

    // "none" takes the sheet away for a second; the value written next brings one back, which
    // counts as a new page and gives exactly one more capture.
    vexo_test::WriteFile(scene.toStdString(), "none");
    QTest::qWait(1000);
    vexo_test::WriteFile(scene.toStdString(), "-12");
    EXPECT_TRUE(WaitFor([&] { return List()->count() == 2; }, 20000));
    QTest::qWait(1500);
    EXPECT_EQ(List()->count(), 2);

    // Once the dialog is closed, the same removal and return of a page must leave the list at 2.
    dialog->findChild<QPushButton*>("btnClose")->click();
    vexo_test::WriteFile(scene.toStdString(), "none");
    QTest::qWait(1000);
    vexo_test::WriteFile(scene.toStdString(), "5");
    QTest::qWait(2500);
    EXPECT_EQ(List()->count(), 2);
}

TEST_F(AppCameraWindowTest, TheListTurnsRenamesDeletesClearsAndOpensFiles) {
    OpenWithCamera();
    SelectFormat("png");
    // Whole frames let the turn be checked exactly, for example 1280x720 becoming 720x1280.
    Child<QComboBox>("cmbCutType")->setCurrentIndex(1);
    ASSERT_TRUE(WaitForSize(Resolution()));
    for (int i = 0; i < 3; ++i) Capture();
    ASSERT_EQ(List()->count(), 3);

    // Turning swaps the picture's sides on disk.
    const QSize before = QImage(Listed(0)).size();
    // The turn, rename and delete calls work on the item selected here; the renaming below still
    // uses this selection.
    Access::select(*window, List()->item(0));
    window->rotateLeft();
    EXPECT_EQ(QImage(Listed(0)).size(), before.transposed());

    // Renaming keeps the suffix, refuses an existing name and a path.
    ModalAnswerer answerer;
    answerer.inputAnswer = "page one";
    window->renameItem();
    // The dialog opens with the stem alone, without ".png"; the suffix is added to the answer
    // again.
    EXPECT_EQ(answerer.inputPresets, QStringList{"00001"});
    EXPECT_EQ(Listed(0), folder + "/page one.png");
    EXPECT_TRUE(QFile::exists(folder + "/page one.png"));
    // The first name belongs to the second capture's file, and the other two are no plain file
    // names. After each refusal the entry still has its earlier path.
    for (const char* bad : {"00002", "../page", ".."}) {
        answerer.messages.clear();
        answerer.inputAnswer = bad;
        window->renameItem();
        EXPECT_EQ(answerer.messages, QStringList{QStringLiteral("文件重命名失败，可能存在同名文件！")}) << bad;
        EXPECT_EQ(Listed(0), folder + "/page one.png");
    }

    // Opening starts xdg-open with the path, blanks and all, as its one
    // argument; a missing file is reported.
    {
        const XdgOpenStub xdgOpen;
        List()->setCurrentRow(0);
        window->on_listWidget_doubleClicked(List()->currentIndex());
        QString opened;
        EXPECT_TRUE(WaitFor(
            [&] {
                QFile file(xdgOpen.record());
                opened = file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
                // The stub runs as a process of its own, so the record may be missing or half
                // written; the closing line break shows that it is complete.
                return opened.endsWith('\n');
            },
            5000));
        EXPECT_EQ(opened, folder + "/page one.png\n");
    }

    QFile::remove(Listed(1));
    answerer.messages.clear();
    List()->setCurrentRow(1);
    window->on_listWidget_doubleClicked(List()->currentIndex());
    EXPECT_EQ(answerer.messages, QStringList{QStringLiteral("原文件丢失，无法执行打开动作，请检查是否被删除！")});
    Access::select(*window, List()->item(1));
    window->deleteItem();
    // last() is used because messages still holds the one from the failed opening.
    EXPECT_EQ(answerer.messages.last(), QStringLiteral("文件删除失败，可能文件已经被删除！"));
    EXPECT_EQ(List()->count(), 3);

    Access::select(*window, List()->item(2));
    window->deleteItem();
    EXPECT_EQ(List()->count(), 2);
    EXPECT_EQ(Child<QLCDNumber>("lcdCount")->intValue(), 2);

    // Clearing also drops the entry whose file is already gone, and deletes the files that are
    // still there.
    window->clearItems();
    EXPECT_EQ(List()->count(), 0);
    EXPECT_EQ(Child<QLCDNumber>("lcdCount")->intValue(), 0);
    EXPECT_TRUE(QDir(folder).entryList(QDir::Files).isEmpty());
}

TEST_F(AppCameraWindowTest, DocumentsAreListedWithTheirPicture) {
    OpenWithCamera();
    const struct {
        const char* path;
        bool picture;
    } cases[] = {{"/d/a.pdf", true}, {"/d/b.PDF", true}, {"/d/c.ofd", true}, {"/d/e.txt", false}};
    // These paths need not exist: whether an entry gets a picture depends on the suffix, in either
    // letter case.
    for (const auto& c : cases) window->ReceiveMergeResult(c.path);
    // An empty name means that nothing was made, so five calls give four entries.
    window->ReceiveMergeResult(QString());
    ASSERT_EQ(List()->count(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(Listed(i), cases[i].path);
        EXPECT_EQ(!List()->item(i)->icon().isNull(), cases[i].picture) << cases[i].path;
    }
    EXPECT_EQ(Child<QLCDNumber>("lcdCount")->intValue(), 4);
}

TEST_F(AppCameraWindowTest, TheFolderDialogKeepsTheFolderWhenCancelled) {
    OpenWithCamera();
    const QString other = HomeDir() + "/other";
    QDir().mkpath(other);
    {
        // No chosenDir is set, so the dialog is cancelled; its empty result must not overwrite the
        // path.
        ModalAnswerer answerer;
        Button("btnChoosePath")->click();
    }
    EXPECT_EQ(Child<QLineEdit>("tbPath")->text(), folder);
    {
        ModalAnswerer answerer;
        answerer.chosenDir = other;
        Button("btnChoosePath")->click();
    }
    EXPECT_EQ(Child<QLineEdit>("tbPath")->text(), other);
    Config stored;
    EXPECT_EQ(stored.Get("Vexo", "savePath").toString(), other);
}


TEST_F(AppCameraWindowTest, StoredSettingsAreAppliedThroughTheControls) {
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    Store("colorType", 1);
    Store("cutType", 1);
    Store("pre", QStringLiteral("票据"));
    Store("savePath", folder);
    Store("nameType", true);
    QStringList formats;
    for (const QByteArray& f : QImageWriter::supportedImageFormats()) formats << QString(f).toLower();
    // formatType is a position in Qt's list, so it is looked up here and not written as a fixed
    // number.
    Store("formatType", formats.indexOf("png"));
    Open();
    EXPECT_EQ(Child<QComboBox>("cmbColor")->currentIndex(), 1);
    EXPECT_EQ(Access::manager(*window)->colorType, 1);
    EXPECT_EQ(Child<QComboBox>("cmbCutType")->currentIndex(), 1);
    EXPECT_EQ(Child<QComboBox>("cmbFormat")->currentText(), "png");
    EXPECT_EQ(Child<QLineEdit>("tbPre")->text(), QStringLiteral("票据"));
    EXPECT_EQ(Child<QLineEdit>("tbPath")->text(), folder);
    EXPECT_TRUE(Child<QRadioButton>("rbtnTimeName")->isChecked());
    ASSERT_TRUE(WaitForRegion());
    Capture();
    ASSERT_EQ(List()->count(), 1);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^票据\\d{17}\\.") + Child<QComboBox>("cmbFormat")->currentText() + "$")
                    .match(List()->item(0)->text())
                    .hasMatch())
        << List()->item(0)->text().toStdString();
    EXPECT_NE(desktop, folder);
}

TEST_F(AppCameraWindowTest, ASecondCameraStartsWithoutAutomaticCrop) {
    vexo_app_test::UseEmulatedCameras("0:sizes=1280x720;2:name=Second Camera,vid=0c45,pid=6340,sizes=800x600");
    OpenWithCamera();
    SelectFormat("png");
    QComboBox* cut = Child<QComboBox>("cmbCutType");
    ASSERT_EQ(cut->currentIndex(), 0);
    Child<QComboBox>("cmbDevice")->setCurrentIndex(1);
    ASSERT_TRUE(Access::camera(*window));
    // The whole frame, though the list shows automatic crop.
    EXPECT_TRUE(WaitForSize(QSize(800, 600)));
    // Half a second more gives a crop that starts late the chance to show before the capture.
    QTest::qWait(500);
    Capture();
    EXPECT_EQ(QImage(Listed(0)).size(), QSize(800, 600));
    // The box already shows 0, and a QComboBox signals a change of index, not a repeated one;
    // going to 1 and back to 0 makes it announce automatic crop again.
    cut->setCurrentIndex(1);
    cut->setCurrentIndex(0);
    ASSERT_TRUE(WaitForCapture([](const QImage& image) { return image.width() * image.height() < 800 * 600; }));
    Capture();
    const QSize cropped = QImage(Listed(1)).size();
    EXPECT_LT(cropped.width() * cropped.height(), 800 * 600);
}

TEST_F(AppCameraWindowTest, TheMergeWindowFollowsAndCloseStopsTheCamera) {
    OpenWithCamera();
    int closed = 0;
    QObject::connect(window, &MainWidget::Closed, [&] { ++closed; });
    Button("btnCaptureCard")->click();
    CombineForm* combine = Access::combine(*window);
    ASSERT_NE(combine, nullptr);
    const QPoint start = window->pos();
    // The press at (600, 40) and the move to (560, 70) shift the window by (-40, +30).
    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, QPoint(600, 40));
    QMouseEvent move(QEvent::MouseMove, QPoint(560, 70), window->mapToGlobal(QPoint(560, 70)), Qt::LeftButton,
                     Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &move);
    QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, QPoint(560, 70));
    EXPECT_EQ(window->pos(), start + QPoint(-40, 30));
    EXPECT_EQ(combine->pos(), window->pos() + QPoint(window->width() + 2, 0));

    // Closing without a merge: the window returns to normal and nothing is listed.
    Button("btnClose")->click();
    EXPECT_FALSE(combine->isVisible());
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(Access::camera(*window));
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(List()->count(), 0);
    EXPECT_TRUE(Button("btnSerierCapture")->isEnabled());
}

TEST_F(AppCameraWindowTest, EachSeriesStartsWithAFreshDialog) {
    // Nothing under the camera: the series captures nothing.
    const QString scene = HomeDir() + "/scene";
    vexo_test::WriteFile(scene.toStdString(), "none");
    qputenv("VEXO_CAMERA_EMU_SCENE_FILE", QFile::encodeName(scene));
    Store("savePath", folder);
    Open();
    ASSERT_TRUE(Access::camera(*window));
    Button("btnSerierCapture")->click();
    SeriesCaptureDialog* first = Access::series(*window);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isModal());
    // The offset (330, 90) is the preview's corner, so the dialog lies over the picture.
    EXPECT_EQ(first->pos(), window->pos() + QPoint(330, 90));
    // Called by hand to change the first dialog's state, so that the second one shows whether any
    // progress carries over.
    first->CaptureSuccess();
    first->findChild<QPushButton*>("btnClose")->click();
    EXPECT_FALSE(first->isVisible());
    Button("btnSerierCapture")->click();
    SeriesCaptureDialog* second = Access::series(*window);
    EXPECT_NE(second, first);
    EXPECT_EQ(second->findChild<QProgressBar*>("prb")->value(), 0);
    EXPECT_EQ(second->findChild<QLabel*>("lbStatus")->text(), QStringLiteral("正在检测纸张状态……"));
    second->findChild<QPushButton*>("btnClose")->click();
    EXPECT_EQ(List()->count(), 0);
}

TEST_F(AppCameraWindowTest, AMergedImageNeverReplacesAFile) {
    Store("savePath", folder);
    Open();
    SelectFormat("png");
    // Number 1 is taken by a file that the window did not make, so the two results get 2 and 3 and
    // the earlier content stays.
    vexo_test::WriteFile((folder + "/00001.png").toStdString(), "earlier");
    QImage merged(40, 20, QImage::Format_RGB32);
    merged.fill(Qt::blue);
    window->ReceiveCombineResult(merged);
    window->ReceiveCombineResult(merged);
    EXPECT_EQ(Listed(), (QStringList{"00002.png", "00003.png"}));
    EXPECT_EQ(vexo_test::ReadFile((folder + "/00001.png").toStdString()), "earlier");
    EXPECT_EQ(QImage(Listed(0)).size(), QSize(40, 20));
    window->ReceiveCombineResult(QImage());  // closed without merging
    EXPECT_EQ(List()->count(), 2);
}

}  // namespace

