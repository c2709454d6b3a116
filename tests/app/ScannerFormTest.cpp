/* The scanner window on its own X server, scanning through the real SANE
 * loader from the relay over Debian's "test" backend. */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <memory>

#include "GuiTest.h"
#include "SaneTestBackend.h"
#include "scanThread.h"
#include "scannerform.h"
#include "scansettings.h"

// Runs a real scanner window against the relay backend and checks what comes out: settings
// written, page files, list entries, message boxes and the option values the relay received.
// Environment variables tell the relay what to play: how many sheets, which failure, which model,
// serial number and counters. The window and the tests share one settings file in the home folder,
// so the fixture removes it before a test, and drops the window and the variables after it. Scans
// run on the window's own thread, and the tests wait on the start button to learn that a batch is
// over. The page list tests begin with three scanned pages.
class ScannerFormTestAccess {
public:
    // Turns the stored settings into scan values without starting a scan; Mode, Source and
    // NameType are read after it.
    static void ScanConfig(ScannerForm& w) { w.GetScanConfig(); }
    static QString Mode(ScannerForm& w) { return w.m_mode; }
    static QString Source(ScannerForm& w) { return w.m_adf; }
    static int NameType(ScannerForm& w) { return w.nameType; }
    // Takes the place of the user's pick in the list: rotateRight, rotateLeft and deleteItem are
    // called directly, so the entry they work on has to be set first.
    static void Select(ScannerForm& w, QListWidgetItem* item) { w.curItem = item; }
    static ScanSettings* Dialog(ScannerForm& w) { return w.ss; }
    // A null point counts as "no drag" in the test that reads it.
    static QPoint DragOffset(ScannerForm& w) { return w.drag.oldPosition; }
    static ScanThread* Thread(ScannerForm& w) { return w.scanthread; }
};

namespace {

using Access = ScannerFormTestAccess;
using vexo_app_test::HomeDir;
using vexo_app_test::ModalAnswerer;
using vexo_app_test::SaneTestBackend;
using vexo_app_test::WaitFor;

// QSettings can be neither copied nor moved, so the object is built straight in the caller's
// variable; this needs the guaranteed copy elision of C++17.
QSettings Stored() { return QSettings(HomeDir() + "/VexoScanner.ini", QSettings::IniFormat); }

// Adds the "Vexo/" group itself, so callers pass the bare key: "dpi" is stored as "Vexo/dpi". The
// local QSettings writes its changes to the file when it is destroyed on return.
void Store(const QString& key, const QVariant& value) {
    QSettings settings(HomeDir() + "/VexoScanner.ini", QSettings::IniFormat);
    settings.setValue("Vexo/" + key, value);
}

class ScannerFormTest : public testing::Test {
protected:
    void SetUp() override {
        // Without this a test would start from the settings the previous one left, and the
        // first-start defaults could not be checked.
        QFile::remove(HomeDir() + "/VexoScanner.ini");
        ASSERT_TRUE(out.isValid());
    }
    void TearDown() override {
        // The fixture's members outlive TearDown, so the window is destroyed by hand here, while
        // the relay's variables, the backend and the output folder still exist.
        window.reset();
        // The variables belong to the process, not to the test: a name missing from this list
        // would carry over into the next test of the same run.
        for (const char* name : {"VEXO_RELAY_SHEETS", "VEXO_RELAY_START_FAIL", "VEXO_RELAY_MODEL",
                                 "VEXO_RELAY_SERIAL", "VEXO_RELAY_COUNTERS"})
            unsetenv(name);
    }
    /* The window over the relay, saving into `out`. */
    void Open(const std::vector<std::string>& conf = {}) {
        // The order counts: the window looks for devices and settings while it is constructed, so
        // the backend and the save path must be in place before it. A model or serial number for
        // the relay is set even earlier, before Open is called.
        sane = std::make_unique<SaneTestBackend>("relay", conf);
        Store("savePath", out.path());
        window = std::make_unique<ScannerForm>(nullptr);
        window->setWindowFlags(Qt::FramelessWindowHint);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    // Finds a widget by its object name and exact type or a base of it. The result is null when
    // nothing fits, and callers use it unchecked, so a widget renamed in the form has to be
    // renamed here too.
    template <typename T>
    T* Child(const char* name) {
        return window->findChild<T*>(name);
    }
    QListWidget* List() { return Child<QListWidget>("listWidget"); }
    QPushButton* Start() { return Child<QPushButton>("btnStartScan"); }
    QPushButton* More() { return Child<QPushButton>("btnMoreSettings"); }
    /* Starts a scan and waits until the window is idle again. */
    bool Scan(int timeoutMs = 60000) {
        // The click has to disable the button before it returns; otherwise the wait below would
        // end at once, before the batch has begun. False means the timeout passed first.
        Start()->click();
        return WaitFor([this] { return Start()->isEnabled(); }, timeoutMs);
    }
    // Sorted by name; as page numbers are padded to five digits, this is also page order, and
    // last() is the highest number.
    QStringList Files() const { return QDir(out.path()).entryList(QDir::Files, QDir::Name); }
    QString Out(const QString& name) const { return out.path() + "/" + name; }

    // Members are destroyed in reverse order, so the folder outlasts the backend and the window
    // that write into it.
    QTemporaryDir out;
    std::unique_ptr<SaneTestBackend> sane;
    std::unique_ptr<ScannerForm> window;
};

TEST_F(ScannerFormTest, AFirstStartWritesTheDefaultsAndListsTheDevices) {
    // Open is not used here because it stores a save path, which would hide the default one
    // checked below.
    sane = std::make_unique<SaneTestBackend>("relay", std::vector<std::string>{"number_of_devices 2"});
    window = std::make_unique<ScannerForm>(nullptr);
    QSettings s = Stored();
    EXPECT_EQ(s.value("Vexo/dpi").toString(), "200");
    EXPECT_EQ(s.value("Vexo/colorType").toInt(), 0);
    EXPECT_EQ(s.value("Vexo/duplex").toInt(), 0);
    EXPECT_EQ(s.value("Vexo/formatType").toString(), "jpg");
    EXPECT_EQ(s.value("Vexo/savePath").toString(), QStandardPaths::writableLocation(QStandardPaths::DesktopLocation));
    EXPECT_EQ(s.value("Vexo/deviceName").toString(), "frontend-tester");
    EXPECT_EQ(s.value("Vexo/deviceIndex").toInt(), 0);
    EXPECT_EQ(Child<QComboBox>("cmbDevice")->count(), 2);
    EXPECT_EQ(Child<QComboBox>("cmbFormat")->currentText(), "jpg");
    EXPECT_EQ(Child<QComboBox>("cmbResolution")->currentText(), "200");
    EXPECT_TRUE(Child<QRadioButton>("rbtnOrderName")->isChecked());
    EXPECT_TRUE(Start()->isEnabled());
    EXPECT_TRUE(More()->isEnabled());

    // The stored settings turn into the values of a scan.
    Store("colorType", 2);
    Store("duplex", 1);
    // The file is read again at this call: colour type 2 becomes "Lineart" and duplex 1 the front
    // side, with the window still open.
    Access::ScanConfig(*window);
    EXPECT_EQ(Access::Mode(*window), "Lineart");
    EXPECT_EQ(Access::Source(*window), "ADF Front");
    EXPECT_EQ(Access::NameType(*window), 1);
    Store("colorType", 3);  // only by editing the file
    // An out-of-range value falls back to both sides, which is also what the default 0 gives in
    // the batch test.
    Store("duplex", 7);
    Access::ScanConfig(*window);
    EXPECT_EQ(Access::Mode(*window), "Auto Color Detection");
    EXPECT_EQ(Access::Source(*window), "ADF Duplex");
}

TEST_F(ScannerFormTest, WithoutScannersNothingCanBeStarted) {
    sane = std::make_unique<SaneTestBackend>("");  // the loader knows no backend
    window = std::make_unique<ScannerForm>(nullptr);
    QComboBox* devices = Child<QComboBox>("cmbDevice");
    // The one entry is the placeholder text, so a count of 1 does not mean that a scanner was
    // found; the disabled buttons tell the difference.
    ASSERT_EQ(devices->count(), 1);
    EXPECT_EQ(devices->currentText(), "无可用扫描仪");
    EXPECT_FALSE(Start()->isEnabled());
    EXPECT_FALSE(More()->isEnabled());
    EXPECT_EQ(Child<QComboBox>("cmbDuplex")->count(), 2);
}

TEST_F(ScannerFormTest, TheBSeriesScannerHasTwoSidesAndNoMoreSettings) {
    // Set before Open, since the device name is already expected to be in the combo box when the
    // window appears.
    setenv("VEXO_RELAY_MODEL", "RX-T7090", 1);
    Open();
    EXPECT_EQ(Child<QComboBox>("cmbDevice")->currentText(), "Vexo-B-Series");
    QComboBox* sides = Child<QComboBox>("cmbDuplex");
    ASSERT_EQ(sides->count(), 2);
    EXPECT_EQ(sides->itemText(1), "单面");
    EXPECT_FALSE(More()->isEnabled());
    Store("colorType", 1);
    Store("duplex", 1);
    Access::ScanConfig(*window);
    // The same stored numbers give other strings for this model: colour type 1 is "gray" in lower
    // case, and duplex 1 is "0" where other scanners get "ADF Front".
    EXPECT_EQ(Access::Mode(*window), "gray");
    EXPECT_EQ(Access::Source(*window), "0");
}

TEST_F(ScannerFormTest, ScansABatchIntoNamedFilesAndShowsEachPage) {
    setenv("VEXO_RELAY_SHEETS", "4", 1);
    Open({"mode Color", "test-picture \"Color pattern\""});
    Child<QLineEdit>("tbPre")->setText("scan");
    Start()->click();
    // While the batch runs, neither button can be pressed.
    EXPECT_FALSE(Start()->isEnabled());
    EXPECT_FALSE(More()->isEnabled());
    ASSERT_TRUE(WaitFor([this] { return Start()->isEnabled(); }));
    EXPECT_TRUE(More()->isEnabled());
    EXPECT_EQ(Files(), QStringList({"scan00001.jpg", "scan00002.jpg", "scan00003.jpg", "scan00004.jpg"}));
    ASSERT_EQ(List()->count(), 4);
    QListWidgetItem* last = List()->item(3);
    EXPECT_EQ(last->text(), "scan00004.jpg");
    EXPECT_EQ(last->toolTip(), Out("scan00004.jpg"));
    EXPECT_EQ(last->sizeHint(), QSize(195, 180));
    EXPECT_EQ(List()->currentRow(), 3);
    // The relay saw the window's values: colour, both sides.
    const std::vector<std::string> sets = sane->Sets();
    // Checked by position: the mode is expected to reach the relay first and the source second.
    EXPECT_EQ(sets.at(0), "mode=Color 0");
    EXPECT_EQ(sets.at(1), "source=ADF Duplex 0");

    // Gives the event loop time to paint the last thumbnail and the re-enabled button before the
    // picture is taken.
    QTest::qWait(100);
    const QImage shot = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    shot.save(QCoreApplication::applicationDirPath() + "/screenshot-scanner.png");
    // The pixel positions below are fixed for this size, so the test stops here if the window has
    // another one.
    ASSERT_EQ(shot.size(), QSize(1202, 695));
    // The start button is blue again; the list shows coloured thumbnails.
    const QColor start = shot.pixelColor(30, 600);
    EXPECT_GT(start.blue(), 150);
    EXPECT_LT(start.red(), 120);
    int coloured = 0;
    const QRect list(331, 90, 861, 581);
    for (int y = list.top(); y < list.bottom(); y += 2)
        for (int x = list.left(); x < list.right(); x += 2) {
            const QColor c = shot.pixelColor(x, y);
            // The spread between the strongest and weakest channel is 0 for black, white and grey,
            // so background and plain text do not count; a pixel of 200, 60, 60 has a spread of
            // 140 and does.
            if (std::max({c.red(), c.green(), c.blue()}) - std::min({c.red(), c.green(), c.blue()}) > 80) ++coloured;
        }
    // One thumbnail gives 60 x 75 = 4500 samples and four give 18000, so the bound leaves ample
    // room for pale parts of the pattern and for margins.
    EXPECT_GT(coloured, 4 * 1000);  // four thumbnails of 120 x 150, sampled every other pixel

    // The next batch goes on numbering; no file is replaced.
    ASSERT_TRUE(Scan());
    // The sheet count is still 4, so the second batch adds pages 5 to 8.
    EXPECT_EQ(Files().size(), 8);
    EXPECT_EQ(Files().last(), "scan00008.jpg");
}

TEST_F(ScannerFormTest, EverySaneErrorIsShownAndTheWindowStaysUsable) {
    // The third case sets no failure: its message comes from the empty feeder alone. The last two
    // have no text of their own and are shown with an error number.
    const struct {
        const char* fail;
        const char* sheets;
        const char* text;
    } cases[] = {
        {"1:8", "3", "扫描仪上盖未关闭！"},
        {"1:6", "3", "卡纸，请取出被卡纸张后重试！"},
        {"", "0", "扫描仪未放纸，请放入纸张后重试！"},
        {"1:11", "3", "扫描异常，请检查是否重张！"},
        {"1:9", "3", "扫描异常，错误代码-30"},
        {"2:3", "3", "扫描异常，错误代码-28"},
    };
    Open();
    // Lives across all cases, so its messages are cleared before each scan; otherwise a case would
    // also see the texts of the earlier ones.
    ModalAnswerer answerer;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Changed while the window stays open, so the relay has to look at the variables again for
        // each scan.
        setenv("VEXO_RELAY_START_FAIL", c.fail, 1);
        setenv("VEXO_RELAY_SHEETS", c.sheets, 1);
        answerer.messages.clear();
        // Success here already shows that the start button came back after the error.
        ASSERT_TRUE(Scan());
        EXPECT_EQ(answerer.messages, QStringList{QString::fromUtf8(c.text)});
        EXPECT_TRUE(More()->isEnabled());
    }
    // The window scans again once the device is back.
    unsetenv("VEXO_RELAY_START_FAIL");
    setenv("VEXO_RELAY_SHEETS", "2", 1);
    answerer.messages.clear();
    // A case that fails on a later page can leave pages in the list, so the new ones are counted
    // from here.
    const int before = List()->count();
    ASSERT_TRUE(Scan());
    EXPECT_TRUE(answerer.messages.isEmpty());
    EXPECT_EQ(List()->count(), before + 2);

    // Codes that reach the window before any device is open.
    for (const int code : {3, -23, -24}) {
        answerer.messages.clear();
        // Called directly, without a scan. The number goes into the text unchanged, so -23 ends in
        // "-23" and 3 in a plain "3".
        window->ReciveError(code);
        EXPECT_EQ(answerer.messages, QStringList{"扫描异常，错误代码" + QString::number(code)});
    }
}

TEST_F(ScannerFormTest, AStartDuringTheClosingPauseStartsOnceThePauseIsCut) {
    setenv("VEXO_RELAY_SHEETS", "1", 1);
    Open();
    ASSERT_TRUE(Scan());
    // The first session is still in its two-second closing pause; a start
    // cuts it short, so the next session begins well before the pause ends.
    QElapsedTimer clock;
    // Starts at -1 so that a session that never began can be told from one that began at 0 ms.
    std::atomic<qint64> startedAfter{-1};  // set on the scan thread
    // Connected after the first scan, so the second session alone is recorded. With no receiver
    // object given, the lambda runs directly on the thread that emits the signal.
    QObject::connect(Access::Thread(*window), &QThread::started, [&] { startedAfter = clock.elapsed(); });
    clock.start();
    ASSERT_TRUE(Scan());
    // The upper bound below would also accept the initial -1, so this check is needed beside it.
    EXPECT_GE(startedAfter.load(), 0);
    // Waiting out the pause would take about 2000 ms; 1500 lies clearly below that and still
    // leaves a slow machine some time.
    EXPECT_LT(startedAfter.load(), 1500);
    EXPECT_EQ(List()->count(), 2);
    EXPECT_TRUE(Start()->isEnabled());
}

TEST_F(ScannerFormTest, FiftyPagesLeaveTheWindowResponsive) {
    setenv("VEXO_RELAY_SHEETS", "50", 1);
    Open({"mode Color", "resolution 150", "test-picture \"Color pattern\""});
    // A 5 ms timer keeps firing while the batch runs, and the list grows page
    // by page under it: the scan does not hold the event loop. The longest gap
    // between two ticks is printed; on a loaded machine it says little.
    int ticks = 0;
    int ticksWithPartialList = 0;
    QElapsedTimer sinceTick;
    qint64 longest = 0;
    QTimer ticker;
    // Runs on the window's thread from the event loop, so it can read the list and the plain
    // counters without locking.
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        ++ticks;
        longest = std::max(longest, sinceTick.restart());
        const int listed = List()->count();
        // Counts ticks that see 1 to 49 pages. If the scan held the event loop until the end, the
        // list would jump from 0 to 50 and this would stay 0.
        if (listed > 0 && listed < 50) ++ticksWithPartialList;
    });
    Start()->click();
    // Has to run before the first tick, because restart() needs a timer that was started.
    sinceTick.start();
    ticker.start(5);
    ASSERT_TRUE(WaitFor([this] { return Start()->isEnabled(); }, 120000));
    ticker.stop();
    std::printf("50 colour pages; longest event-loop stall %lld ms\n", static_cast<long long>(longest));
    EXPECT_EQ(List()->count(), 50);
    EXPECT_EQ(Files().size(), 50);
    EXPECT_GT(ticksWithPartialList, 5) << ticks << " ticks in all";
}

TEST_F(ScannerFormTest, TheSettingsDialogShowsTheDeviceAndResetsItsCounters) {
    setenv("VEXO_RELAY_SERIAL", "SN0042", 1);
    // The four numbers appear below in this order: pick roller, separation roller, single-sided
    // and double-sided pages.
    setenv("VEXO_RELAY_COUNTERS", "120,7,1000,250", 1);
    Open();
    // The click has to return while the dialog is still open, as the test goes on to inspect it; a
    // dialog run in its own blocking loop would hang here.
    More()->click();
    ScanSettings* dialog = Access::Dialog(*window);
    ASSERT_TRUE(dialog->isVisible());
    EXPECT_TRUE(dialog->isModal());
    EXPECT_EQ(dialog->pos(), window->pos() + QPoint(340, 120));
    const QString info = dialog->findChild<QPlainTextEdit*>("tbDeviceInfo")->toPlainText();
    for (const char* line : {"Ostrel高速文档扫描仪", "扫描仪驱动、型号：frontend-tester", "扫描仪序列号：SN0042",
                             "搓纸轮计数：120", "分纸轮计数：7", "单面扫描量：1000", "双面扫描量：250"})
        EXPECT_TRUE(info.contains(QString::fromUtf8(line))) << line;
    dialog->findChild<QPushButton*>("btnReset")->click();
    const std::vector<std::string> sets = sane->Sets();
    // The indexes below count from the end, because opening the window may have set options
    // before. With fewer than two entries the unsigned size() - 2 would wrap around.
    ASSERT_GE(sets.size(), 2u);
    EXPECT_EQ(sets[sets.size() - 2], "reset-roller-count= 0");
    EXPECT_EQ(sets.back(), "reset-padscan-count= 0");
    // The information is read again after the reset (in a fresh open here).
    EXPECT_TRUE(dialog->findChild<QPlainTextEdit*>("tbDeviceInfo")->toPlainText().contains("搓纸轮计数：120"));
    // The pointer is used once more after this, so closing may hide the dialog but not delete it.
    dialog->findChild<QPushButton*>("btnClose")->click();
    EXPECT_FALSE(dialog->isVisible());
}

class PageListTest : public ScannerFormTest {
protected:
    void SetUp() override {
        // The override replaces the base version, so the settings file is removed and the folder
        // checked only if it is called here.
        ScannerFormTest::SetUp();
        setenv("VEXO_RELAY_SHEETS", "3", 1);
        Open({"test-picture Grid"});
        ASSERT_TRUE(Scan());
        ASSERT_EQ(List()->count(), 3);
    }
    /* The texts of the context menu at the entry, or nothing. */
    QStringList MenuAt(QListWidgetItem* item) {
        QStringList texts;
        // Armed before the menu opens, because the call that opens it may not return until the
        // menu closes; the timer then fires inside the menu's own event loop. With no popup open,
        // the cast gives null and the texts stay empty.
        QTimer::singleShot(50, [&texts] {
            if (QMenu* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                for (QAction* action : menu->actions()) texts << action->text();
                menu->close();
            }
        });
        // Without an entry, a point far to the lower right of the list is used, past the three
        // thumbnails.
        const QPoint at = item ? List()->visualItemRect(item).center() : QPoint(850, 570);
        window->on_listWidget_customContextMenuRequested(at);
        // The timer's lambda writes to the local list by reference. Where no menu opened, nothing
        // has waited yet, so this wait lets the 50 ms timer fire before the function returns.
        QTest::qWait(100);
        return texts;
    }
};

TEST_F(PageListTest, TheMenuOffersTurnsExceptForPdfPaths) {
    const QStringList all = {"左旋转", "右旋转", "删除", "清空", "合并成PDF", "合并成双层PDF", "合并成OFD", "合并成双层OFD"};
    EXPECT_EQ(MenuAt(List()->item(0)), all);
    // The tooltip serves as the entry's path. A lower-case "pdf" anywhere in it, here in the
    // folder name, takes away both turns, though the file is a .jpg; mid(2) drops those first two
    // texts.
    List()->item(1)->setToolTip(Out("pdfscans/scan.jpg"));
    EXPECT_EQ(MenuAt(List()->item(1)), all.mid(2));
    // The match is case-sensitive: upper-case letters leave the turns in the menu.
    List()->item(1)->setToolTip(Out("PDFSCANS/scan.jpg"));
    EXPECT_EQ(MenuAt(List()->item(1)), all);
    EXPECT_TRUE(MenuAt(nullptr).isEmpty());  // empty list space
}

TEST_F(PageListTest, TurnsDeletesAndClearsThePageFiles) {
    QListWidgetItem* first = List()->item(0);
    const QString path = first->toolTip();
    ASSERT_EQ(QImage(path).size(), QSize(157, 196));
    Access::Select(*window, first);
    window->rotateRight();
    // The picture is loaded from disk again, so swapped sides show that the turn reached the file
    // and not just the thumbnail.
    EXPECT_EQ(QImage(path).size(), QSize(196, 157));
    window->rotateLeft();
    EXPECT_EQ(QImage(path).size(), QSize(157, 196));

    ModalAnswerer answerer;
    Access::Select(*window, first);
    window->deleteItem();
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(List()->count(), 2);
    // A file removed behind the window's back: the entry stays, the user is told.
    QListWidgetItem* second = List()->item(0);
    ASSERT_TRUE(QFile::remove(second->toolTip()));
    // The entry selected before was deleted with its page, so a new one has to be chosen before
    // the next call.
    Access::Select(*window, second);
    window->deleteItem();
    EXPECT_EQ(answerer.messages, QStringList{"文件删除失败，可能文件已经被删除！"});
    EXPECT_EQ(List()->count(), 2);

    // One of the two remaining entries has already lost its file; the list is expected to empty
    // all the same.
    window->clearItems();
    EXPECT_EQ(List()->count(), 0);
    EXPECT_TRUE(Files().isEmpty());
}

TEST_F(PageListTest, ATurnThatCannotBeWrittenLeavesThePageFileWhole) {
    // A picture under a suffix no image writer takes: it reads, but the
    // turned picture cannot be written.
    QListWidgetItem* first = List()->item(0);
    const QString odd = Out("page.xyz");
    ASSERT_TRUE(QFile::rename(first->toolTip(), odd));
    // The entry finds its file through the tooltip, so it has to follow the rename.
    first->setToolTip(odd);
    // Makes sure the picture still loads under the odd suffix; otherwise the turn would fail on
    // reading and the writing would not be tested.
    ASSERT_FALSE(QImage(odd).isNull());
    QFile before(odd);
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));
    const QByteArray bytes = before.readAll();
    before.close();
    Access::Select(*window, first);
    window->rotateRight();
    QFile after(odd);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    // Comparing bytes rather than pixels also catches a file that was cut short or encoded again.
    EXPECT_EQ(after.readAll(), bytes);
}

TEST_F(PageListTest, ADoubleClickOpensTheFileInTheViewer) {
    const vexo_app_test::XdgOpenStub xdgOpen;
    const QString record = xdgOpen.record();

    // A path with blanks is one argument.
    const QString spaced = Out("page one.jpg");
    ASSERT_TRUE(QFile::rename(List()->item(0)->toolTip(), spaced));
    List()->item(0)->setToolTip(spaced);
    List()->setCurrentRow(0);
    window->on_listWidget_doubleClicked(List()->currentIndex());
    // The viewer is a separate program, so its record appears some time after the call returns.
    EXPECT_TRUE(WaitFor([&] { return QFile::exists(record); }, 5000));
    QFile opened(record);
    ASSERT_TRUE(opened.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(opened.readAll()), spaced + "\n");

    ModalAnswerer answerer;
    QFile::remove(spaced);
    window->on_listWidget_doubleClicked(List()->currentIndex());
    EXPECT_EQ(answerer.messages, QStringList{"原文件丢失，无法执行打开动作，请检查是否被删除！"});
}

TEST_F(PageListTest, MergesThePagesIntoADocument) {
    ModalAnswerer answerer;
    // A name without the suffix gets it appended, one that has it in another case is kept, and a
    // foreign suffix stays in front: "scan.ofd" becomes "scan.ofd.pdf".
    const struct {
        void (ScannerForm::*merge)();
        const char* chosen;
        const char* written;
        const char* message;
    } cases[] = {
        {&ScannerForm::mergePDF, "doc", "doc.pdf", "PDF合并成功！"},
        {&ScannerForm::mergePDF, "scan.PDF", "scan.PDF", "PDF合并成功！"},
        {&ScannerForm::mergePDF, "scan.ofd", "scan.ofd.pdf", "PDF合并成功！"},
        {&ScannerForm::mergeOFD, "doc", "doc.ofd", "OFD合并成功！"},
    };
    for (const auto& c : cases) {
        answerer.messages.clear();
        answerer.chosenDir = Out(c.chosen);
        (window.get()->*c.merge)();
        EXPECT_EQ(answerer.messages, QStringList{QString::fromUtf8(c.message)}) << c.chosen;
        EXPECT_TRUE(QFile::exists(Out(c.written))) << c.written;
    }
    QProcess pdfinfo;
    pdfinfo.start("pdfinfo", {Out("doc.pdf")});
    ASSERT_TRUE(pdfinfo.waitForFinished(30000));
    const QString info = QString::fromUtf8(pdfinfo.readAllStandardOutput());
    // The word boundary keeps a count such as 31 from matching.
    EXPECT_TRUE(info.contains(QRegularExpression("Pages:\\s+3\\b"))) << info.toStdString();

    // A page whose file is gone: the writer fails, the user is told.
    answerer.messages.clear();
    // The entry stays in the list, so the merge still asks for three pages and fails on the middle
    // one.
    QFile::remove(List()->item(1)->toolTip());
    answerer.chosenDir = Out("broken");
    window->mergePDF();
    EXPECT_EQ(answerer.messages, QStringList{"PDF合并失败！"});
    // A cancelled file dialog merges nothing.
    answerer.messages.clear();
    // An empty choice is what a cancelled dialog returns.
    answerer.chosenDir.clear();
    window->mergeOFD();
    EXPECT_TRUE(answerer.messages.isEmpty());
    // No pages, no merge.
    window->clearItems();
    // The chosen name is still empty, so a merge that asked for a file first would end silently;
    // the message shows that the page count is checked before that.
    window->mergePDF();
    EXPECT_EQ(answerer.messages, QStringList{"图片数量不足，无法合成PDF/OFD文件！"});
}

TEST_F(ScannerFormTest, OnlyALeftPressInTheTitleStripDrags) {
    Open();
    // The second and third cases mark the lower edge of the strip: 80 still drags and 81 does not.
    // A press at 0,0 leaves a null offset, which reads as no drag.
    const struct {
        QPoint at;
        Qt::MouseButtons buttons;
        bool drags;
    } cases[] = {{{100, 40}, Qt::LeftButton, true},
                 {{1200, 80}, Qt::LeftButton, true},
                 {{100, 81}, Qt::LeftButton, false},
                 {{100, 40}, Qt::LeftButton | Qt::RightButton, false},
                 {{0, 0}, Qt::LeftButton, false}};
    for (const auto& c : cases) {
        // Built by hand because QTest::mousePress takes a single button, while one case needs two
        // held down at once.
        QMouseEvent press(QEvent::MouseButtonPress, c.at, window->mapToGlobal(c.at), Qt::LeftButton, c.buttons,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(window.get(), &press);
        EXPECT_EQ(!Access::DragOffset(*window).isNull(), c.drags) << c.at.x() << "," << c.at.y();
        // Ends the drag, so the next case does not find the offset of this one.
        QTest::mouseRelease(window.get(), Qt::LeftButton, Qt::NoModifier, c.at);
    }
}

}  // namespace
