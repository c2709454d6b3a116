/* The desktop application's soak loop (scripts/soak, link "app"): the
 * application's launcher opens the document-camera window or the scanner
 * window, and this program clicks through them as a user would, sampling
 * its own resident memory and open descriptors after every capture or page.
 *
 *   vexo-soak-app camera COUNT FOLDER
 *       COUNT captures with the window's capture button, saved as jpg into
 *       FOLDER by the window;
 *   vexo-soak-app scanner COUNT FOLDER DEVICE
 *       one duplex batch in gray at 100 dpi from the SANE device whose name
 *       holds DEVICE, saved as jpg into FOLDER by the window, until the
 *       feeder is empty (COUNT pages due), written as PDF by the list's
 *       "merge into PDF" every 20 pages or more, into FOLDER/pdf.
 *
 * It prints "sample N RSS-KB DESCRIPTORS" after capture or page N, "pdf
 * FILE PAGES" for each document, "message TEXT" for every dialog the windows
 * showed but the merges' success, and "done N VALID SECONDS" at the end: N
 * captures or pages made, VALID of the image files in FOLDER that read as
 * pictures. The window's list gives its entries up after every 50 captures
 * or after each merge (their files stay), so that what the soak judges is
 * the window's own memory, not the thumbnails a user keeps.
 * The exit status is 0 when COUNT captures or pages were made and no dialog
 * but a merge's success came up, 1 when not. */
#include <QAbstractButton>
#include <QComboBox>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QImageReader>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTextCodec>
#include <QTimer>
#include <QToolButton>
#include <QTranslator>
#include <cstdio>
#include <functional>

#include "IndexForm.h"
#include "MainWidget.h"
#include "VexoSane.h"
#include "combineimage2pfdorofd.h"
#include "scannerform.h"
#include "videoDeviceOperate.h"

/* The camera window's state, through the friend its tests use: the first
 * region the frame thread found, saved as a picture. */
class MainWidgetTestAccess {
public:
    static bool FirstRegion(MainWidget& w, const QString& probe) {
        return w.hasOpenedCam && w.videoOperate->CaptureFile(probe) == 1;
    }
};

namespace {

constexpr int kListKept = 50;  // captures the camera window's list holds at most
constexpr int kPdfPages = 20;  // pages a document takes at least

/* Answers the windows' dialogs: file dialogs with `file`, message boxes
 * with their first button; the texts are printed but the merges' success. */
class Answerer : public QObject {
public:
    Answerer() {
        connect(&timer, &QTimer::timeout, this, &Answerer::Answer);
        timer.start(20);
    }
    QString file;
    int messages = 0;

private:
    void Answer() {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible()) return;
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            if (box->text() != QStringLiteral("PDF合并成功！")) {
                std::printf("message %s\n", box->text().simplified().toUtf8().constData());
                ++messages;
            }
            box->buttons().value(0)->click();
        } else if (auto* files = qobject_cast<QFileDialog*>(modal)) {
            files->selectFile(file);
            if (auto* name = files->findChild<QLineEdit*>("fileNameEdit")) name->setText(file);
            static_cast<QDialog*>(files)->accept();
        }
    }
    QTimer timer;
};

void Sample(int n) {
    QFile status("/proc/self/status");
    long rss = 0;
    if (status.open(QIODevice::ReadOnly))
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("VmRSS:")) rss = line.mid(6).trimmed().split(' ').value(0).toLong();
    const int fds = int(QDir("/proc/self/fd").entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).size());
    std::printf("sample %d %ld %d\n", n, rss, fds);
    std::fflush(stdout);
}

bool WaitFor(const std::function<bool()>& cond, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    while (!cond()) {
        if (clock.elapsed() > timeoutMs) return false;
        QTest::qWait(10);
    }
    return true;
}

template <typename Window>
Window* OpenFromTheLauncher(IndexForm& launcher, const char* button) {
    launcher.findChild<QToolButton*>(button)->click();
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* window = qobject_cast<Window*>(top)) return QTest::qWaitForWindowExposed(window) ? window : nullptr;
    return nullptr;
}

/* The files of folder that read as pictures. */
int ValidImages(const QString& folder) {
    int valid = 0;
    for (const QFileInfo& file : QDir(folder).entryInfoList(QDir::Files))
        if (!QImageReader(file.filePath()).read().isNull()) ++valid;
    return valid;
}

int Camera(IndexForm& launcher, int count, const QString& folder) {
    auto* window = OpenFromTheLauncher<MainWidget>(launcher, "btnCam");
    if (!window) return 0;
    window->findChild<QLineEdit*>("tbPath")->setText(folder);
    auto* format = window->findChild<QComboBox*>("cmbFormat");
    format->setCurrentIndex(format->findText("jpg"));
    const QString probe = QDir::homePath() + "/probe.jpg";
    if (!WaitFor([&] { return MainWidgetTestAccess::FirstRegion(*window, probe); }, 60000)) return 0;
    QFile::remove(probe);
    auto* list = window->findChild<QListWidget*>("listWidget");
    auto* capture = window->findChild<QPushButton*>("btnCapture");
    int made = 0;
    for (int i = 1; i <= count; ++i) {
        const int before = list->count();
        capture->click();
        QTest::qWait(30);
        if (list->count() != before + 1) break;
        made = i;
        if (list->count() == kListKept) list->clear();
        Sample(i);
    }
    window->findChild<QPushButton*>("btnClose")->click();
    return made;
}

int Scanner(IndexForm& launcher, const QString& folder, const QString& device, Answerer& answerer) {
    auto* window = OpenFromTheLauncher<ScannerForm>(launcher, "btnScanner");
    if (!window) return 0;
    int found = -1;
    for (Vexo_UInt i = 0; i < Vexo_GetDeviceCounts(); ++i)
        if (QString::fromUtf8(reinterpret_cast<const char*>(Vexo_GetDeviceName(i))).contains(device)) found = int(i);
    if (found < 0) return 0;
    window->findChild<QComboBox*>("cmbDevice")->setCurrentIndex(found);
    window->findChild<QComboBox*>("cmbDuplex")->setCurrentIndex(0);  // both sides
    window->findChild<QComboBox*>("cmbColor")->setCurrentIndex(1);   // gray
    window->findChild<QComboBox*>("cmbResolution")->setCurrentText("100");
    window->findChild<QComboBox*>("cmbFormat")->setCurrentText("jpg");
    window->findChild<QLineEdit*>("tbPath")->setText(folder);
    auto* list = window->findChild<QListWidget*>("listWidget");
    auto* start = window->findChild<QPushButton*>("btnStartScan");
    QDir().mkpath(folder + "/pdf");
    int pages = 0, documents = 0;
    // Merges the listed pages into the next document and lets the list go.
    const auto merge = [&] {
        const int listed = list->count();
        answerer.file = QString("%1/pdf/%2.pdf").arg(folder).arg(++documents, 3, 10, QLatin1Char('0'));
        window->mergePDF();
        std::printf("pdf %s %d\n", answerer.file.toUtf8().constData(), listed);
        // Pages that came in while the merge's message was up stay listed.
        for (int i = 0; i < listed; ++i) delete list->takeItem(0);
        pages += listed;
    };
    QObject::connect(list->model(), &QAbstractItemModel::rowsInserted, [&] { Sample(pages + list->count()); });
    start->click();
    QElapsedTimer quiet;
    quiet.start();
    for (int seen = 0;;) {
        QTest::qWait(20);
        if (pages + list->count() != seen) {
            seen = pages + list->count();
            quiet.restart();
        }
        const bool idle = start->isEnabled();
        if (list->count() >= kPdfPages || (idle && list->count() > 0))
            merge();
        else if (idle || quiet.elapsed() > 120000)
            break;
    }
    window->findChild<QPushButton*>("btnClose")->click();
    return pages;
}

}  // namespace

int main(int argc, char* argv[]) {
    CombineImage2PFDOrOFD::SetUpRecognitionThreads();
    QApplication app(argc, argv);
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("UTF-8"));
    QTranslator translator;
    if (translator.load(QStringLiteral(":/qt_zh_CN.qm"))) app.installTranslator(&translator);
    const QStringList args = app.arguments();
    const bool camera = args.value(1) == "camera";
    if (args.size() != (camera ? 4 : 5) || (!camera && args.value(1) != "scanner")) {
        std::fprintf(stderr, "usage: vexo-soak-app camera COUNT FOLDER | scanner COUNT FOLDER DEVICE\n");
        return 2;
    }
    const int count = args[2].toInt();
    const QString folder = args[3];
    QDir().mkpath(folder);
    IndexForm launcher;
    launcher.show();
    Answerer answerer;
    QElapsedTimer clock;
    clock.start();
    const int made = camera ? Camera(launcher, count, folder) : Scanner(launcher, folder, args[4], answerer);
    const double seconds = clock.elapsed() / 1000.0;
    std::printf("done %d %d %.1f\n", made, ValidImages(folder), seconds);
    return made == count && answerer.messages == 0 ? 0 : 1;
}
