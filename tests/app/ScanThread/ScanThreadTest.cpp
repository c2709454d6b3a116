/* The scan thread's sessions through the real SANE loader, against Debian's
 * "test" backend and the relay over it (a feeder, counters, faults). */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "SaneTestBackend.h"
#include "VexoSane.h"
#include "scanThread.h"

namespace {

using vexo_app_test::SaneTestBackend;

constexpr int kWidth = 157;
constexpr int kHeight = 196;

/* The session's signals in the order the window would receive them:
 * "n" phase numbers and page counts, "e" error codes, "i" saved paths. */
class Session {
public:
    explicit Session(ScanThread& thread) : thread(thread) {
        QObject::connect(&thread, &ScanThread::SendNum, &context, [this](int n) {
            events << QString::number(n);
            // The closing pause is cut short unless the test measures it.
            if (n == -14 && !keepPause) this->thread.endSession();
        });
        QObject::connect(&thread, &ScanThread::SendErr, &context,
                         [this](int e) { events << "e" + QString::number(e); });
        QObject::connect(&thread, &ScanThread::SendImage, &context, [this](QImage image, QString path) {
            events << "i";
            paths << path;
            images << image;
            if (endAfterImage) this->thread.endSession();
            if (acknowledge) this->thread.next();
        });
    }

    /* Runs one session to its end. */
    void Run() {
        events.clear();
        thread.start();
        QElapsedTimer clock;
        clock.start();
        while (!thread.isFinished() && clock.elapsed() < 30000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            QThread::msleep(2);
        }
        ASSERT_TRUE(thread.wait(1000)) << "the session did not end";
        QCoreApplication::processEvents();
    }

    ScanThread& thread;
    QObject context;
    QStringList events;
    QStringList paths;
    QList<QImage> images;
    bool acknowledge = true;
    bool keepPause = false;
    bool endAfterImage = false;  // for devices whose pages never run out
};

class ScanThreadTest : public testing::Test {
protected:
    void Use(const std::string& backend, const std::vector<std::string>& conf = {}) {
        sane = std::make_unique<SaneTestBackend>(backend, conf);
        ASSERT_EQ(Vexo_Initial(), Vexo_STATUS_GOOD);
        ASSERT_EQ(Vexo_QueryDevices(), Vexo_STATUS_GOOD);
    }
    void TearDown() override {
        thread.reset();
        Vexo_Uninitial();
        for (const char* name : {"VEXO_RELAY_SHEETS", "VEXO_RELAY_START_FAIL", "VEXO_RELAY_OPEN_STATUS",
                                 "VEXO_RELAY_MODEL", "VEXO_RELAY_SERIAL", "VEXO_RELAY_COUNTERS",
                                 "VEXO_RELAY_PARAMS_FAIL"})
            unsetenv(name);
    }
    /* The window's defaults: ADF duplex, gray, numbered "pic" files. */
    void Init(int index = 0, const char* mode = "Gray", const QString& format = "png", int nameType = 1,
              const QString& devName = "frontend-tester", const char* adf = "ADF Duplex") {
        thread->init(index, 200, mode, adf, out.path(), format, "None", false, 50, "No Multi-Stream", 0, 0, false,
                     "None", "pic", nameType, devName);
    }
    QString Out(const QString& name) const { return out.path() + "/" + name; }
    QStringList Files() const { return QDir(out.path()).entryList(QDir::Files, QDir::Name); }

    std::unique_ptr<SaneTestBackend> sane;
    QTemporaryDir out;
    std::unique_ptr<ScanThread> thread = std::make_unique<ScanThread>();
    Session session{*thread};
};

TEST_F(ScanThreadTest, ScansTheFeederDryAndSavesNumberedPages) {
    setenv("VEXO_RELAY_SHEETS", "3", 1);
    Use("relay", {"test-picture Grid"});
    Init();
    session.Run();
    EXPECT_EQ(session.events.join(' '),
              "-11 -12 -13 1 i -15 -16 2 i -15 -16 3 i -15 -16 -14 -17");
    EXPECT_EQ(Files(), QStringList({"pic00001.png", "pic00002.png", "pic00003.png"}));
    EXPECT_EQ(session.paths.value(2), Out("pic00003.png"));
    const QImage saved(Out("pic00002.png"));
    EXPECT_EQ(saved.size(), QSize(kWidth, kHeight));
    EXPECT_EQ(saved.dotsPerMeterX(), 7874);  // 200 dpi
    EXPECT_EQ(saved.dotsPerMeterY(), 7874);
    // The options the relay has, as set in order; the rest are absent.
    EXPECT_EQ(sane->Sets(), std::vector<std::string>({"mode=Gray 0", "source=ADF Duplex 0"}));

    // The running number goes on in the next session of the same thread.
    Init();
    session.Run();
    EXPECT_EQ(Files().last(), "pic00006.png");
}

TEST_F(ScanThreadTest, SavedPagesHoldTheDevicesPixels) {
    const struct {
        const char* mode;
        const char* depth;
        const char* picture;
    } cases[] = {{"Gray", "depth 8", "test-picture Grid"},
                 {"Color", "depth 8", "test-picture \"Color pattern\""},
                 {"Gray", "depth 1", "test-picture Grid"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " " + c.depth);
        // The page as the wrapper reads it, straight from the device.
        Use("test", {std::string("mode ") + c.mode, c.depth, c.picture});
        ASSERT_EQ(Vexo_OpenSaneDevice(0), Vexo_STATUS_GOOD);
        ASSERT_EQ(Vexo_StartScan(), Vexo_STATUS_OPEN_TIMEOUT);
        Vexo_GetImage(0);
        const std::vector<unsigned char> raw(buffer_image, buffer_image + buffer_image_size);
        const int bpl = buffer_image_bytesperline;
        Vexo_Uninitial();

        // The same page through a session, saved losslessly.
        Use("test", {std::string("mode ") + c.mode, c.depth, c.picture});
        Init(0, c.mode, "png", 1, "frontend-tester", "Flatbed");
        session.endAfterImage = true;
        session.paths.clear();
        session.Run();
        ASSERT_EQ(session.paths.size(), 1);
        const QImage saved = QImage(session.paths.last()).convertToFormat(QImage::Format_RGB888);
        ASSERT_EQ(saved.size(), QSize(kWidth, kHeight));
        int wrong = 0;
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                const QRgb got = saved.pixel(x, y);
                int r, g, b;
                if (std::string(c.depth) == "depth 1") {
                    // A set bit is black.
                    const bool set = raw[y * bpl + x / 8] & (0x80 >> (x % 8));
                    r = g = b = set ? 0 : 255;
                } else if (std::string(c.mode) == "Color") {
                    r = raw[y * bpl + 3 * x], g = raw[y * bpl + 3 * x + 1], b = raw[y * bpl + 3 * x + 2];
                } else {
                    r = g = b = raw[y * bpl + x];
                }
                if (qRed(got) != r || qGreen(got) != g || qBlue(got) != b) ++wrong;
            }
        }
        EXPECT_EQ(wrong, 0);
        Vexo_Uninitial();
    }
}

TEST_F(ScanThreadTest, NeverReplacesAnEarlierFile) {
    setenv("VEXO_RELAY_SHEETS", "2", 1);
    Use("relay");
    for (const char* name : {"pic00001.png", "pic00002.png"}) {
        QFile file(Out(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("earlier");
    }
    Init();
    session.Run();
    EXPECT_EQ(Files(), QStringList({"pic00001.png", "pic00002.png", "pic00003.png", "pic00004.png"}));
    QFile first(Out("pic00001.png"));
    ASSERT_TRUE(first.open(QIODevice::ReadOnly));
    EXPECT_EQ(first.readAll(), "earlier");

    // Pages named by time: each its own name, in scan order.
    setenv("VEXO_RELAY_SHEETS", "4", 1);
    Init(0, "Gray", "png", 0);
    session.paths.clear();
    session.Run();
    ASSERT_EQ(session.paths.size(), 4);
    const QRegularExpression timeName("/pic\\d{8}\\d{9}\\.png$");
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(timeName.match(session.paths[i]).hasMatch()) << session.paths[i].toStdString();
        if (i > 0) {
            EXPECT_LT(session.paths[i - 1], session.paths[i]);
        }
    }
    EXPECT_EQ(Files().size(), 8);
}

TEST_F(ScanThreadTest, AnEmptyFeederEndsWithNoPaperAndTheClosingPause) {
    setenv("VEXO_RELAY_SHEETS", "0", 1);
    Use("relay");
    Init();
    session.keepPause = true;
    QElapsedTimer pause;
    QObject::connect(thread.get(), &ScanThread::SendNum, &session.context, [&pause](int n) {
        if (n == -14) pause.start();
    });
    qint64 pauseMs = 0;
    QObject::connect(thread.get(), &ScanThread::SendNum, &session.context, [&](int n) {
        if (n == -17) pauseMs = pause.elapsed();
    });
    session.Run();
    EXPECT_EQ(session.events.join(' '), "-11 -12 -13 e-26 -14 -17");
    EXPECT_GE(pauseMs, 1900);
    EXPECT_TRUE(Files().isEmpty());
}

TEST_F(ScanThreadTest, EveryDeviceErrorEndsTheSessionWithItsCode) {
    const struct {
        const char* fail;  // start number : SANE status
        const char* events;
    } cases[] = {
        {"1:2", "-11 -12 -13 e-27 -14 -17"},  // cancelled
        {"1:3", "-11 -12 -13 e-28 -14 -17"},  // busy
        {"1:6", "-11 -12 -13 e-25 -14 -17"},  // jammed
        {"1:8", "-11 -12 -13 e-29 -14 -17"},  // cover open
        {"1:9", "-11 -12 -13 e-30 -14 -17"},  // I/O error
        {"1:10", "-11 -12 -13 e-31 -14 -17"},  // no memory
        {"1:4", "-11 -12 -13 e-32 -14 -17"},  // invalid
        {"1:11", "-11 -12 -13 e-33 -14 -17"},  // access denied
        // After a page: the page is kept, the error still reaches the window.
        {"2:6", "-11 -12 -13 1 i -15 -16 e-25 -14 -17"},
        // No paper after a page is the normal end of the feed.
        {"2:7", "-11 -12 -13 1 i -15 -16 -14 -17"},
    };
    for (const auto& c : cases) {
        setenv("VEXO_RELAY_START_FAIL", c.fail, 1);
        Use("relay");
        Init();
        session.Run();
        EXPECT_EQ(session.events.join(' ').toStdString(), c.events) << c.fail;
        // Every session cancels and closes the device.
        const std::vector<std::string> log = sane->Log();
        ASSERT_GE(log.size(), 2u);
        EXPECT_EQ(log[log.size() - 1], "close") << c.fail;
        Vexo_Uninitial();
    }
}

TEST_F(ScanThreadTest, ASheetWhosePageCannotBeReadIsAnErrorNotAPage) {
    // The second sheet is fed but its page parameters cannot be read: no
    // page came, so none is counted, and the feed stops with an I/O error
    // instead of feeding the rest of the stack into nothing.
    setenv("VEXO_RELAY_SHEETS", "4", 1);
    setenv("VEXO_RELAY_PARAMS_FAIL", "2", 1);
    Use("relay");
    Init();
    session.Run();
    EXPECT_EQ(session.events.join(' '), "-11 -12 -13 1 i -15 -16 e-30 -14 -17");
    EXPECT_EQ(Files(), QStringList({"pic00001.png"}));
    int starts = 0;
    for (const std::string& line : sane->Log()) starts += line.rfind("start", 0) == 0;
    EXPECT_EQ(starts, 2);
}

TEST_F(ScanThreadTest, AFormatItCannotSaveIsReported) {
    // 16-bit colour pages become no image: nothing is saved, the window is told.
    Use("test", {"mode Color", "depth 16"});
    Init(0, "Color", "png", 1, "frontend-tester", "Automatic Document Feeder");
    session.Run();
    EXPECT_EQ(session.events.join(' '),
              "-11 -12 -13 1 e" + QString::number(ScanThread::kFormatUnsupported) + " -16 -14 -17");
    EXPECT_TRUE(Files().isEmpty());
    Vexo_Uninitial();

    // Frames that are no page at all: three-pass colour.
    Use("relay", {"mode Color", "three-pass true"});
    Init(0, "Color", "png", 1, "frontend-tester", "Automatic Document Feeder");
    session.Run();
    EXPECT_EQ(session.events.join(' '),
              "-11 -12 -13 e" + QString::number(ScanThread::kFormatUnsupported) + " -14 -17");
}

TEST_F(ScanThreadTest, AMissingSaveFolderIsMadeBeforeTheFirstPage) {
    // A fresh account has no Desktop folder, the window's default.
    setenv("VEXO_RELAY_SHEETS", "3", 1);
    Use("relay");
    const QString desktop = Out("Desktop");
    thread->init(0, 200, "Gray", "ADF Duplex", desktop, "png", "None", false, 50, "No Multi-Stream", 0, 0, false,
                 "None", "pic", 1, "frontend-tester");
    session.Run();
    EXPECT_EQ(session.events.join(' '), "-11 -12 -13 1 i -15 -16 2 i -15 -16 3 i -15 -16 -14 -17");
    EXPECT_EQ(QDir(desktop).entryList(QDir::Files, QDir::Name),
              QStringList({"pic00001.png", "pic00002.png", "pic00003.png"}));
}

TEST_F(ScanThreadTest, PagesThatCannotBeSavedAreNeverFed) {
    QFile plain(Out("plain"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    const struct {
        QString folder;
        QString format;
        QString problem;  // what the window is told
    } cases[] = {
        {Out("plain/scans"), "png", Out("plain/scans") + ": "},             // under a file
        {Out("plain"), "png", Out("plain") + QStringLiteral(": 不是文件夹")},  // a file
        {Out("gone/scans"), "png", Out("gone/scans") + ": "},               // only the last level is made
        {out.path(), "nosuchformat", "nosuchformat: "},                     // a format the writer lacks
    };
    setenv("VEXO_RELAY_SHEETS", "3", 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder.toStdString() + " " + c.format.toStdString());
        Use("relay");
        thread->init(0, 200, "Gray", "ADF Duplex", c.folder, c.format, "None", false, 50, "No Multi-Stream", 0, 0,
                     false, "None", "pic", 1, "frontend-tester");
        session.Run();
        EXPECT_EQ(session.events.join(' '), "e" + QString::number(ScanThread::kCannotSave));
        EXPECT_TRUE(thread->saveProblem().startsWith(c.problem)) << thread->saveProblem().toStdString();
        // The device was not even opened, so no sheet moved.
        EXPECT_TRUE(sane->Log().empty());
        Vexo_Uninitial();
    }
    EXPECT_FALSE(QFileInfo::exists(Out("gone")));
    EXPECT_EQ(Files(), QStringList({"plain"}));
}

TEST_F(ScanThreadTest, AFailedSaveStopsTheFeedAtOnceAndHandsThePageOverUnsaved) {
    setenv("VEXO_RELAY_SHEETS", "5", 1);
    Use("relay", {"test-picture Grid"});
    const QString folder = Out("scans");
    ASSERT_TRUE(QDir().mkdir(folder));
    thread->init(0, 200, "Gray", "ADF Duplex", folder, "png", "None", false, 50, "No Multi-Stream", 0, 0, false,
                 "None", "pic", 1, "frontend-tester");
    // Once the first page is saved, the folder becomes a file (a stick
    // pulled, a disk gone): in the scan thread, before the next page.
    QObject::connect(
        thread.get(), &ScanThread::SendImage, thread.get(),
        [folder](QImage, QString path) {
            if (path.endsWith("pic00001.png")) {
                QDir().rename(folder, folder + ".moved");
                QFile file(folder);
                file.open(QIODevice::WriteOnly);
            }
        },
        Qt::DirectConnection);
    session.Run();
    EXPECT_EQ(session.events.join(' '),
              "-11 -12 -13 1 i -15 -16 2 i e" + QString::number(ScanThread::kSaveFailed) + " -16 -14 -17");
    // The second page reaches the window without a file, whole.
    ASSERT_EQ(session.paths.size(), 2);
    EXPECT_EQ(session.paths[1], QString());
    EXPECT_EQ(session.images[1].size(), QSize(kWidth, kHeight));
    EXPECT_EQ(session.images[1].convertToFormat(QImage::Format_Grayscale8),
              QImage(folder + ".moved/pic00001.png").convertToFormat(QImage::Format_Grayscale8));
    EXPECT_TRUE(thread->saveProblem().startsWith(folder + "/pic00002.png: ")) << thread->saveProblem().toStdString();
    // The feed was cancelled right after the page that failed: no third start.
    std::vector<std::string> feed;
    for (const std::string& line : sane->Log())
        if (line.rfind("start", 0) == 0 || line == "cancel") feed.push_back(line);
    ASSERT_GE(feed.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(feed.begin(), feed.begin() + 3),
              std::vector<std::string>({"start 1", "start 2", "cancel"}));
    EXPECT_EQ(std::count(feed.begin(), feed.end(), std::string("start 3")), 0);
}

TEST_F(ScanThreadTest, WaitsForTheWindowAfterEveryPage) {
    setenv("VEXO_RELAY_SHEETS", "5", 1);
    Use("relay");
    Init();
    session.acknowledge = false;
    thread->start();
    QElapsedTimer clock;
    clock.start();
    while (session.paths.isEmpty() && clock.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_EQ(session.paths.size(), 1);
    QThread::msleep(300);
    QCoreApplication::processEvents();
    EXPECT_EQ(session.paths.size(), 1);
    int starts = 0;
    for (const std::string& line : sane->Log()) starts += line.rfind("start", 0) == 0;
    EXPECT_EQ(starts, 1);
    // Ending the session releases the wait; the device is cancelled and closed.
    thread->endSession();
    ASSERT_TRUE(thread->wait(5000));
    const std::vector<std::string> log = sane->Log();
    EXPECT_EQ(log[log.size() - 2], "cancel");
    EXPECT_EQ(log.back(), "close");
}

TEST_F(ScanThreadTest, OpenErrorsEndTheSessionAtOnce) {
    Use("relay");
    Init(-1);
    session.Run();
    EXPECT_EQ(session.events.join(' '), "e3");
    Init(5);
    session.Run();
    EXPECT_EQ(session.events.join(' '), "-11 e-23");
    setenv("VEXO_RELAY_OPEN_STATUS", "9", 1);
    Init(0);
    session.Run();
    EXPECT_EQ(session.events.join(' '), "-11 e-24");
}

TEST_F(ScanThreadTest, TheBSeriesDeviceGetsOnlyResolutionModeAndDuplex) {
    setenv("VEXO_RELAY_SHEETS", "1", 1);
    setenv("VEXO_RELAY_MODEL", "RX-T7090", 1);
    Use("relay");
    EXPECT_STREQ(reinterpret_cast<const char*>(Vexo_GetDeviceModel(0)), "RX-T7090");
    Init(0, "gray", "png", 1, "Vexo-B-Series", "1");
    session.endAfterImage = true;  // no source is set, so no feeder runs dry
    session.Run();
    // "resolution" is not an integer on this device.
    EXPECT_EQ(sane->Sets(), std::vector<std::string>({"mode=gray 0", "duplex=1 0"}));
}

TEST_F(ScanThreadTest, ReadsAndResetsTheDeviceInformation) {
    setenv("VEXO_RELAY_SERIAL", "SN0123456789ABCDEFGHIJK", 1);
    setenv("VEXO_RELAY_COUNTERS", "120,7,1000,250", 1);
    Use("relay");
    Init(-1);
    EXPECT_EQ(thread->getScannerInformation(), "");
    Init(0);
    EXPECT_EQ(thread->getScannerInformation(), "SN0123456789ABCDEFGHIJK|120|7|1000|250");
    // The relay's counters are per open: the reset acts within one.
    thread->ResetCount();
    const std::vector<std::string> sets = sane->Sets();
    EXPECT_EQ(std::vector<std::string>(sets.end() - 2, sets.end()),
              std::vector<std::string>({"reset-roller-count= 0", "reset-padscan-count= 0"}));
    EXPECT_EQ(sane->Log().back(), "close");

    // A device without these options: the serial is empty, the counters -1.
    Vexo_Uninitial();
    Use("test");
    Init(0);
    EXPECT_EQ(thread->getScannerInformation(), "|-1|-1|-1|-1");
}

}  // namespace
