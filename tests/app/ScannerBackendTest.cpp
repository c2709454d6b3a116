/* The scanner window and its SANE client against the suite's own SANE
 * backend, laid out as installed: with the backend tests' stand-in driver
 * serving pages through the network entry, and from the launcher through
 * the emulated USB scanner and the real low-level driver, and through the
 * emulated network scanner and the real driver interface library. */
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QToolButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <string>

#include "GuiTest.h"
#include "SaneEnv.h"
#include "VexoSane.h"
#include "VexoSaneState.h"
#include "scanThread.h"
#include "IndexForm.h"
#include "scannerform.h"

class ScannerFormTestAccess {
public:
    static ScanThread* Thread(ScannerForm& w) { return w.scanthread; }
    static void Select(ScannerForm& w, QListWidgetItem* item) { w.curItem = item; }
};

namespace {

using vexo_app_test::WaitFor;

/* How many sides the stand-in driver was asked to scan. */
int SidesFed(const std::string& driverLog) {
    int sides = 0;
    for (size_t at = driverLog.find("OvrStartScan"); at != std::string::npos;
         at = driverLog.find("OvrStartScan", at + 1))
        ++sides;
    return sides;
}

struct LauncherRun;

class ScannerBackendTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(out.isValid());
        // Kept loaded, under the names the loader and the backend use, when
        // SANE lets go of them, so that leak reports name them.
        const std::string lib = env.Root() + "/lib/";
        for (const char* library : {"libsane-vexo_adv.so.1", "vexo_adv/StubModel_x64.so.1.0",
                                    "vexo_adv/libImvara.so_x64_1.0_vexo_adv", "vexo_adv/libOvrCMS.so_x64"})
            dlopen((lib + library).c_str(), RTLD_LAZY | RTLD_NODELETE);
        env.Apply();  // the environment's own home folder from here on
        // The SANE loader takes its configuration folder once a process: a
        // link that each case points at its own environment's.
        static const vexo_test::TempDir loader;
        const std::string conf = loader.file("sane.d");
        unlink(conf.c_str());
        ASSERT_EQ(symlink(getenv("SANE_CONFIG_DIR"), conf.c_str()), 0);
        setenv("SANE_CONFIG_DIR", conf.c_str(), 1);
    }
    void ScanFromTheLauncher(const LauncherRun& run);
    void Store(const QString& key, const QVariant& value) {
        QSettings(QDir::homePath() + "/VexoScanner.ini", QSettings::IniFormat).setValue("Vexo/" + key, value);
    }
    QStringList Files() const { return QDir(out.path()).entryList(QDir::Files, QDir::Name); }

    vexo_test::SaneEnv env;
    QTemporaryDir out;
};

TEST_F(ScannerBackendTest, TheClientFindsEveryOptionOfTheBackend) {
    ASSERT_EQ(Vexo_Initial(), Vexo_STATUS_GOOD);
    ASSERT_EQ(Vexo_QueryDevices(), Vexo_STATUS_GOOD);
    ASSERT_GE(Vexo_GetDeviceCounts(), 1u);
    ASSERT_EQ(Vexo_OpenSaneDevice(0), Vexo_STATUS_GOOD);
    ASSERT_EQ(Vexo_FetchOptions(), Vexo_STATUS_GOOD);
    const int found[] = {serialnumber_optind, mode_optind, resolution_optind, source_optind, brightness_optind,
                         contrast_optind, tlx_optind, tly_optind, brx_optind, bry_optind, ultrasonic_optind,
                         multiFedStop_optind, multiFedStopMode_optind, powerSave_optind, powerOff_optind,
                         rotate_optind, autoRotate_optind, autoCropDeskew_optind, punch_hole_remove_optind,
                         delBlankPage_optind, blank_page_removal_mode_optind, blank_page_threshold_optind,
                         mutiStream_optind, split_optind, merge_optind, rollerCount_optind,
                         resetRollerCount_optind, padScanCount_optind, resetPadScanCount_optind,
                         adfSimpleCount_optind, adfDuplexCount_optind};
    for (size_t i = 0; i < sizeof found / sizeof found[0]; ++i) EXPECT_NE(found[i], -1) << "option " << i;
    // The backend has no "duplex", and its "preview" is a bool.
    EXPECT_EQ(BSeriersSource_optind, -1);
    EXPECT_EQ(preview_optind, -1);
    EXPECT_EQ(Vexo_SetBSeriesScanSource("1"), Vexo_STATUS_NO_SUPPORT);
    // The options the scan thread sets take its values.
    EXPECT_EQ(Vexo_SetScanResolution(300), Vexo_STATUS_GOOD);
    EXPECT_EQ(Vexo_GetCurScanResolution(), 300);
    EXPECT_EQ(Vexo_SetScanMode("Gray"), Vexo_STATUS_GOOD);
    EXPECT_EQ(Vexo_SetScanSource("ADF Front"), Vexo_STATUS_GOOD);
    char text[64];
    EXPECT_EQ(Vexo_GetCurScanSource(text, sizeof text), Vexo_STATUS_GOOD);
    EXPECT_STREQ(text, "ADF Front");
    EXPECT_EQ(Vexo_SetBrightness(-100), Vexo_STATUS_GOOD);
    EXPECT_EQ(Vexo_RotatePage("180"), Vexo_STATUS_GOOD);
    EXPECT_EQ(Vexo_GetRollerCount(), 3400);
    EXPECT_EQ(Vexo_GetPadScanCount(), 1200);
    // The operations the window does not use reach their options too.
    EXPECT_EQ(Vexo_PunchHoleRemove("1"), Vexo_STATUS_GOOD);
    SANE_Word punch = SANE_FALSE;
    ASSERT_EQ(sane_control_option(hand, punch_hole_remove_optind, SANE_ACTION_GET_VALUE, &punch, nullptr),
              SANE_STATUS_GOOD);
    EXPECT_EQ(punch, SANE_TRUE);
    // Inactive until automatic orientation is on / the source merges two sides.
    EXPECT_EQ(Vexo_AutoRotate("Quick"), Vexo_STATUS_OPT_ERR);
    EXPECT_EQ(Vexo_CombineImage("Merge Horizontally"), Vexo_STATUS_OPT_ERR);
    EXPECT_EQ(Vexo_GetCurScanUltrasonic(text, sizeof text), Vexo_STATUS_GOOD);
    EXPECT_STREQ(text, "Disable");
    const SANE_Range* dpi = sane_get_option_descriptor(hand, resolution_optind)->constraint.range;
    ASSERT_NE(dpi, nullptr);
    EXPECT_EQ(Vexo_GetScanResolutionMin(), dpi->min);
    EXPECT_EQ(Vexo_GetScanResolutionMax(), dpi->max);
    EXPECT_EQ(Vexo_GetScanResolutionStep(), dpi->quant);
    EXPECT_LT(dpi->min, dpi->max);
    Vexo_Uninitial();
}

TEST_F(ScannerBackendTest, TheWindowScansADuplexBatchThroughTheBackend) {
    env.Driver("sides", "6");
    Store("savePath", out.path());
    Store("colorType", 1);
    Store("dpi", "150");
    Store("formatType", "png");
    ScannerForm window(nullptr);
    window.setWindowFlags(Qt::FramelessWindowHint);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto* start = window.findChild<QPushButton*>("btnStartScan");
    ASSERT_TRUE(start->isEnabled()) << window.findChild<QComboBox*>("cmbDevice")->currentText().toStdString();
    vexo_app_test::ModalAnswerer answerer;
    start->click();
    ASSERT_TRUE(WaitFor([start] { return start->isEnabled(); }, 60000));
    EXPECT_TRUE(answerer.messages.isEmpty()) << answerer.messages.join(' ').toStdString();
    EXPECT_EQ(Files().join(' ').toStdString(), "00001.png 00002.png 00003.png 00004.png 00005.png 00006.png");
    const QImage page(out.path() + "/00006.png");
    EXPECT_FALSE(page.isNull());
    EXPECT_TRUE(page.isGrayscale());
    EXPECT_EQ(page.dotsPerMeterX(), int(150 / 0.0254));
    EXPECT_EQ(window.findChild<QListWidget*>("listWidget")->count(), 6);

    QTest::qWait(100);
    const QImage shot = window.grab().toImage();
    shot.save(QCoreApplication::applicationDirPath() + "/screenshot-scanner-backend.png");
    EXPECT_EQ(shot.size(), QSize(1202, 695));

    // The next batch goes on numbering and replaces nothing.
    start->click();
    ASSERT_TRUE(WaitFor([start] { return start->isEnabled(); }, 60000));
    EXPECT_TRUE(answerer.messages.isEmpty());
    EXPECT_EQ(Files().size(), 12);
    EXPECT_EQ(Files().last(), "00012.png");
}

TEST_F(ScannerBackendTest, AFreshAccountScansIntoTheDesktopFolderTheWindowMakes) {
    // A new account: no Desktop folder and no settings, so the window's
    // default folder is one that does not exist yet.
    const QString desktop = QString::fromStdString(env.Home()) + "/Desktop";
    ASSERT_FALSE(QFileInfo::exists(desktop));
    env.Driver("sides", "5");
    ScannerForm window(nullptr);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(window.findChild<QLineEdit*>("tbPath")->text(), desktop);
    window.findChild<QComboBox*>("cmbFormat")->setCurrentText("png");
    auto* start = window.findChild<QPushButton*>("btnStartScan");
    vexo_app_test::ModalAnswerer answerer;
    start->click();
    ASSERT_TRUE(WaitFor([start] { return start->isEnabled(); }, 60000));
    EXPECT_TRUE(answerer.messages.isEmpty()) << answerer.messages.join(' ').toStdString();
    EXPECT_EQ(QDir(desktop).entryList(QDir::Files, QDir::Name).join(' ').toStdString(),
              "00001.png 00002.png 00003.png 00004.png 00005.png");
    EXPECT_EQ(window.findChild<QListWidget*>("listWidget")->count(), 5);
    EXPECT_EQ(SidesFed(env.DriverLog()), 5);
}

TEST_F(ScannerBackendTest, AFolderThatCannotBeMadeFeedsNoSheet) {
    QFile plain(out.path() + "/plain");
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    const QString folder = out.path() + "/plain/scans";
    env.Driver("sides", "5");
    Store("savePath", folder);
    Store("formatType", "png");
    ScannerForm window(nullptr);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto* start = window.findChild<QPushButton*>("btnStartScan");
    vexo_app_test::ModalAnswerer answerer;
    start->click();
    ASSERT_TRUE(WaitFor([&answerer] { return !answerer.messages.isEmpty(); }, 30000));
    ASSERT_TRUE(WaitFor([start] { return start->isEnabled(); }, 30000));
    // The user is told which folder and that nothing was fed.
    ASSERT_EQ(answerer.messages.size(), 1);
    EXPECT_TRUE(answerer.messages[0].contains(folder)) << answerer.messages[0].toStdString();
    EXPECT_TRUE(answerer.messages[0].contains(QStringLiteral("未送入纸张"))) << answerer.messages[0].toStdString();
    EXPECT_EQ(SidesFed(env.DriverLog()), 0);
    EXPECT_EQ(window.findChild<QListWidget*>("listWidget")->count(), 0);
}

TEST_F(ScannerBackendTest, AFailedSaveStopsTheFeedAndKeepsThePageInTheList) {
    constexpr int kSides = 12;
    env.Driver("sides", std::to_string(kSides));
    const QString folder = out.path() + "/scans";
    ASSERT_TRUE(QDir().mkdir(folder));
    Store("savePath", folder);
    Store("colorType", 1);
    Store("formatType", "png");
    ScannerForm window(nullptr);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Once the first page is saved the folder turns into a file, in the
    // scan thread before the next page: the second page cannot be saved.
    QImage delivered;  // the page the scan thread hands over unsaved
    QObject::connect(
        ScannerFormTestAccess::Thread(window), &ScanThread::SendImage, &window,
        [folder, &delivered](QImage image, QString path) {
            if (path.isEmpty()) delivered = image;
            if (!path.endsWith("00001.png")) return;
            QDir().rename(folder, folder + ".moved");
            QFile file(folder);
            file.open(QIODevice::WriteOnly);
        },
        Qt::DirectConnection);
    auto* start = window.findChild<QPushButton*>("btnStartScan");
    vexo_app_test::ModalAnswerer answerer;
    start->click();
    ASSERT_TRUE(WaitFor([start] { return start->isEnabled(); }, 60000));

    auto* list = window.findChild<QListWidget*>("listWidget");
    QTest::qWait(100);
    window.grab().save(QCoreApplication::applicationDirPath() + "/screenshot-scanner-unsaved-page.png");
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->item(0)->toolTip(), folder + "/00001.png");
    QListWidgetItem* kept = list->item(1);
    EXPECT_EQ(kept->text(), QStringLiteral("未保存"));
    EXPECT_TRUE(kept->toolTip().contains(folder + "/00002.png")) << kept->toolTip().toStdString();
    ASSERT_EQ(answerer.messages.size(), 1);
    EXPECT_TRUE(answerer.messages[0].contains(folder + "/00002.png")) << answerer.messages[0].toStdString();
    EXPECT_TRUE(answerer.messages[0].contains(QStringLiteral("未保存"))) << answerer.messages[0].toStdString();
    // The feed stopped: the backend's read-ahead took a few more sides, the rest stayed in the feeder.
    const int fed = SidesFed(env.DriverLog());
    EXPECT_GE(fed, 2);
    EXPECT_LT(fed, kSides);
    std::printf("sides fed: %d of %d\n", fed, kSides);

    // Merging waits until the page is saved; the user saves it elsewhere.
    ScannerFormTestAccess::Select(window, kept);
    answerer.messages.clear();
    window.mergePDF();
    ASSERT_EQ(answerer.messages.size(), 1);
    EXPECT_TRUE(answerer.messages[0].contains(QStringLiteral("未保存的页面")));
    answerer.chosenFile = out.path() + "/rescued";
    window.saveItem();
    const QString rescued = out.path() + "/rescued.png";
    EXPECT_EQ(kept->toolTip(), rescued);
    const QImage page(rescued);
    ASSERT_FALSE(delivered.isNull());
    EXPECT_TRUE(page.isGrayscale());
    EXPECT_EQ(page.convertToFormat(QImage::Format_Grayscale8), delivered.convertToFormat(QImage::Format_Grayscale8));
    // Deleting an unsaved page never touches a file, a saved one deletes its file.
    window.deleteItem();
    EXPECT_EQ(list->count(), 1);
    EXPECT_FALSE(QFileInfo::exists(rescued));
}

/* One run from the launcher's scanner button to files through an emulated
 * scanner and a real driver behind the backend. The test program runs the
 * test again under the scanner emulator; that run scans, the first checks. */
struct LauncherRun {
    QStringList emulator;  /* the emulator's arguments before "--" */
    const char* driver;    /* the driver library and the model it serves */
    const char* model;
    const char* productId;
    const char* device;    /* part of the scanner's SANE name */
    const char* test;      /* the test's own name, for the run under the emulator */
    const char* screenshot;
    bool network;          /* the emulator writes the scanner service's device file */
    int sheets = 3;        /* the pages the run scans */
    bool freshAccount = false; /* no save folder stored, no Desktop folder in the home */
};

/* The names of the numbered pages from 1 to count. */
QString PageNames(int count) {
    QStringList names;
    for (int i = 1; i <= count; ++i) names << QString("emu%1.png").arg(i, 5, 10, QLatin1Char('0'));
    return names.join(' ');
}

void ScannerBackendTest::ScanFromTheLauncher(const LauncherRun& r) {
    const QByteArray shared = qgetenv("VEXO_E2E_OUT");
    if (shared.isEmpty()) {
        QProcess run;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("VEXO_E2E_OUT", out.path());
        environment.insert("ASAN_OPTIONS", "verify_asan_link_order=0:detect_leaks=0:abort_on_error=1");
        run.setProcessEnvironment(environment);
        run.setProcessChannelMode(QProcess::ForwardedChannels);
        QStringList arguments = r.emulator;
        if (r.network) {
            QDir(out.path()).mkdir("home");
            arguments << "--home" << out.path() + "/home";
        }
        run.start(VEXO_SCANNER_EMU, arguments
                                        << "--log" << out.path() + "/emulator.log" << "--"
                                        << QCoreApplication::applicationFilePath()
                                        << QString("--gtest_filter=ScannerBackendTest.") + r.test);
        ASSERT_TRUE(run.waitForFinished(100000));
        EXPECT_EQ(run.exitCode(), 0);
        // A fresh account's pages are in its Desktop folder, checked by the run.
        const QString pages = r.freshAccount ? QString() : PageNames(r.sheets) + " ";
        EXPECT_EQ(Files().join(' '), pages + "emulator.log screenshot.png");
        if (!r.freshAccount) EXPECT_TRUE(QImage(out.path() + "/emu00003.png").isGrayscale());
        QFile::copy(out.path() + "/screenshot.png", QCoreApplication::applicationDirPath() + "/" + r.screenshot);
        return;
    }
    env.UseDriver(r.driver, r.model, r.productId);
    const QString dir = QString::fromLocal8Bit(shared);
    if (r.network) {
        const QString device = "/Documents/Nuvik/Nuvik.json", home = QString::fromStdString(env.Home());
        QFile::remove(home + device);
        ASSERT_TRUE(QFile::copy(dir + "/home" + device, home + device));
    }
    const QString desktop = QString::fromStdString(env.Home()) + "/Desktop";
    if (r.freshAccount)
        ASSERT_FALSE(QFileInfo::exists(desktop));
    else
        Store("savePath", dir);
    Store("pre", "emu");
    Store("colorType", 1);
    Store("dpi", "150");
    Store("formatType", "png");
    IndexForm launcher;
    launcher.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&launcher));
    launcher.findChild<QToolButton*>("btnScanner")->click();
    ScannerForm* window = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* form = qobject_cast<ScannerForm*>(top)) window = form;
    ASSERT_NE(window, nullptr);
    std::unique_ptr<ScannerForm> owned(window);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    // The emulated scanner, by its SANE name.
    auto* devices = window->findChild<QComboBox*>("cmbDevice");
    int found = -1;
    QStringList names;
    for (Vexo_UInt i = 0; i < Vexo_GetDeviceCounts(); ++i) {
        names << QString::fromUtf8(reinterpret_cast<const char*>(Vexo_GetDeviceName(i)));
        if (names.last().contains(r.device)) found = int(i);
    }
    ASSERT_NE(found, -1) << names.join(", ").toStdString();
    devices->setCurrentIndex(found);
    window->findChild<QComboBox*>("cmbDuplex")->setCurrentIndex(1);  // front side
    vexo_app_test::ModalAnswerer answerer;
    auto* start = window->findChild<QPushButton*>("btnStartScan");
    start->click();
    ASSERT_TRUE(WaitFor([start] { return start->isEnabled(); }, 60000));
    EXPECT_TRUE(answerer.messages.isEmpty()) << answerer.messages.join(' ').toStdString();
    EXPECT_EQ(window->findChild<QListWidget*>("listWidget")->count(), r.sheets);
    if (r.freshAccount) {
        EXPECT_EQ(QDir(desktop).entryList(QDir::Files, QDir::Name).join(' '), PageNames(r.sheets));
        EXPECT_TRUE(QImage(desktop + "/emu00005.png").isGrayscale());
    }
    QTest::qWait(100);
    window->grab().save(dir + "/screenshot.png");
}

/* The emulated USB scanner and the real low-level driver. */
TEST_F(ScannerBackendTest, TheLauncherScansABatchFromTheEmulatedScanner) {
    ScanFromTheLauncher({{"--model", "CRm140"}, OVRLLD_SO_PATH, "CRm140", "2C73", "0638:2C73",
                         "TheLauncherScansABatchFromTheEmulatedScanner", "screenshot-scanner-emulated.png", false});
}

/* A new account without a Desktop folder: the five sheets of the feeder
 * land in the folder the window makes. */
TEST_F(ScannerBackendTest, AFreshAccountScansTheWholeFeederFromTheEmulatedScanner) {
    ScanFromTheLauncher({{"--model", "CRm140", "--feeder", "5"}, OVRLLD_SO_PATH, "CRm140", "2C73", "0638:2C73",
                         "AFreshAccountScansTheWholeFeederFromTheEmulatedScanner",
                         "screenshot-scanner-fresh-account.png", false, 5, true});
}

/* The emulated network scanner (the direct network link over 127.0.0.1)
 * and the real driver interface library, three sheets in its feeder. */
TEST_F(ScannerBackendTest, TheLauncherScansABatchFromTheEmulatedNetworkScanner) {
    ScanFromTheLauncher({{"--generation", "2", "--front", "net", "--feeder", "3"}, OVRDRV_SO_PATH, "CSentrelD110",
                         "2D2B", "netscan:0638:2D2B", "TheLauncherScansABatchFromTheEmulatedNetworkScanner",
                         "screenshot-scanner-network.png", true});
}

}  // namespace
