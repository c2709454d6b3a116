#include "GuiTest.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <string>

extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions();

namespace vexo_app_test {
namespace {

/* Starts Xvfb on a free display and points DISPLAY at it. */
class XServer {
public:
    bool start() {
        int fds[2];
        if (pipe(fds) != 0) return false;
        const std::string fd = std::to_string(fds[1]);
        const char* argv[] = {"Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1600x1000x24",
                              "-nolisten", "tcp", "-noreset", nullptr};
        pid_ = fork();
        if (pid_ == 0) {
            // The server goes with the test process, also when that one crashes.
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            close(fds[0]);
            execvp(argv[0], const_cast<char**>(argv));
            _exit(127);
        }
        close(fds[1]);
        if (pid_ < 0) {
            close(fds[0]);
            return false;
        }
        std::string number;
        char c;
        while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        close(fds[0]);
        if (number.empty()) return false;
        setenv("DISPLAY", (":" + number).c_str(), 1);
        return true;
    }
    ~XServer() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }

private:
    pid_t pid_ = -1;
};

/* Leaks of the desktop's system libraries (font, X and D-Bus clients) and of
 * Debian's SANE test backend (its reader threads), not of this program. The
 * child processes that the tests start get the same list. */
const char kLeakSuppressions[] =
    "leak:libdbus-1.so\n"
    "leak:libfontconfig.so\n"
    "leak:libxcb\n"
    "leak:libX11.so\n"
    "leak:libglib-2.0.so\n"
    "leak:libQt5XcbQpa.so\n"
    "leak:libQt5DBus.so\n"
    "leak:libsane-test.so\n";

int g_argc = 1;
char g_name[] = "vexo_app_test";
char* g_argv[] = {g_name, nullptr};

class GuiEnvironment : public testing::Environment {
public:
    void SetUp() override {
        ASSERT_TRUE(home.isValid());
        setenv("HOME", QFile::encodeName(home.path()).constData(), 1);
        unsetenv("XDG_RUNTIME_DIR");
        unsetenv("XDG_CONFIG_HOME");
        unsetenv("XDG_DESKTOP_DIR");
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        QFile suppressions(home.filePath("lsan.supp"));
        ASSERT_TRUE(suppressions.open(QIODevice::WriteOnly));
        suppressions.write(kLeakSuppressions);
        suppressions.close();
        const QByteArray lsan = "suppressions=" + QFile::encodeName(suppressions.fileName());
        setenv("LSAN_OPTIONS", lsan.constData(), 1);
        ASSERT_TRUE(server.start()) << "Xvfb did not start";
        app = new QApplication(g_argc, g_argv);
    }
    // The application object stays until the process ends: deleting it
    // unloads the platform plugins, and leak reports then lose their frames.
    QTemporaryDir home;
    XServer server;
    QApplication* app = nullptr;
};

GuiEnvironment* g_environment =
    static_cast<GuiEnvironment*>(testing::AddGlobalTestEnvironment(new GuiEnvironment));

/* Every case starts in a fresh home folder inside the process's, so that the
 * files one case's windows write are not there for the next. */
class CaseHome : public testing::EmptyTestEventListener {
public:
    void OnTestStart(const testing::TestInfo&) override {
        folder = std::make_unique<QTemporaryDir>(g_environment->home.filePath("case-XXXXXX"));
        setenv("HOME", QFile::encodeName(folder->path()).constData(), 1);
    }
    void OnTestEnd(const testing::TestInfo&) override {
        setenv("HOME", QFile::encodeName(g_environment->home.path()).constData(), 1);
        folder.reset();
    }
    std::unique_ptr<QTemporaryDir> folder;
};

CaseHome* g_caseHome = [] {
    auto* listener = new CaseHome;
    testing::UnitTest::GetInstance()->listeners().Append(listener);
    return listener;
}();

}  // namespace

}  // namespace vexo_app_test

const char* __lsan_default_suppressions() { return vexo_app_test::kLeakSuppressions; }

namespace vexo_app_test {

QString HomeDir() { return g_caseHome->folder ? g_caseHome->folder->path() : g_environment->home.path(); }

bool WaitFor(const std::function<bool()>& cond, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    while (!cond()) {
        if (clock.elapsed() > timeoutMs) return cond();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QTest::qWait(10);
    }
    return true;
}

ModalAnswerer::ModalAnswerer() {
    connect(&timer, &QTimer::timeout, this, &ModalAnswerer::answer);
    timer.start(20);
}

void ModalAnswerer::answer() {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible()) return;
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        messages << box->text();
        QAbstractButton* button = box->button(reply);
        if (!button) button = box->buttons().value(0);
        if (button) button->click();
    } else if (auto* input = qobject_cast<QInputDialog*>(modal)) {
        inputPresets << input->textValue();
        if (cancelInput) {
            input->reject();
        } else {
            input->setTextValue(inputAnswer);
            input->accept();
        }
    } else if (auto* files = qobject_cast<QFileDialog*>(modal)) {
        const QString chosen = !chosenFile.isEmpty() ? chosenFile : chosenDir;
        if (chosen.isEmpty()) {
            files->reject();
            return;
        }
        files->selectFile(chosen);
        /* selectFile leaves the name field alone while it has the keyboard
         * focus (the dialog would then answer with the folder it shows), so
         * the path goes into the field itself. */
        if (auto* name = files->findChild<QLineEdit*>("fileNameEdit")) name->setText(chosen);
        static_cast<QDialog*>(files)->accept();
    }
}

XdgOpenStub::XdgOpenStub() : searchPath_(qgetenv("PATH")) {
    QFile stub(bin_.path() + "/xdg-open");
    if (!stub.open(QIODevice::WriteOnly)) qFatal("cannot write the xdg-open stub in %s", qPrintable(bin_.path()));
    stub.write(("#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" + record() + "'\n").toUtf8());
    stub.close();
    stub.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("PATH", QFile::encodeName(bin_.path()) + ":" + searchPath_);
}

XdgOpenStub::~XdgOpenStub() { qputenv("PATH", searchPath_); }

}  // namespace vexo_app_test
