#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPixmap>
#include <QProcess>
#include <QTranslator>
#include <QScreen>
#include <QTemporaryDir>

#include "GuiTest.h"
#include "SingleInstance.h"

namespace {

using vexo_app_test::HomeDir;
using vexo_app_test::WaitFor;

/* The program under test. Its leak check is off: the toolkit unloads its
 * platform plugins at exit, so their allocations can no longer be told from
 * the program's own (these are covered by the in-process tests). */
void StartProgram(QProcess& process, const QString& program = QStringLiteral(VEXO_PALLEX)) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("ASAN_OPTIONS", env.value("ASAN_OPTIONS") + ":detect_leaks=0");
    process.setProcessEnvironment(env);
    process.start(program, QStringList());
}

/* True when the launcher's picture is centred on the screen. */
bool LauncherOnScreen() {
    QScreen* screen = QGuiApplication::primaryScreen();
    const QImage shot = screen->grabWindow(0).toImage();
    const QPoint origin((shot.width() - 640) / 2, (shot.height() - 300) / 2);
    const QColor close = shot.pixelColor(origin + QPoint(625, 12));
    return qGray(shot.pixel(origin + QPoint(200, 10))) < 120 && qGray(shot.pixel(origin + QPoint(20, 290))) > 200 &&
           close.red() > 150 && close.green() < 60;
}

TEST(AppStartup, TheProgramShowsTheLauncherAndASecondStartExitsAtOnce) {
    QProcess first;
    StartProgram(first);
    ASSERT_TRUE(first.waitForStarted());
    EXPECT_TRUE(WaitFor(LauncherOnScreen, 30000));
    const QImage shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    shot.save(QCoreApplication::applicationDirPath() + "/screenshot-startup.png");

    QProcess second;
    StartProgram(second);
    ASSERT_TRUE(second.waitForFinished(20000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(first.state(), QProcess::Running);

    const QString lock = HomeDir() + "/.lockfilevexopallex";
    struct stat st {};
    ASSERT_EQ(lstat(QFile::encodeName(lock).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_size, 0);

    first.terminate();
    ASSERT_TRUE(first.waitForFinished(20000));
    // The lock died with the process: the next start gets it again.
    QProcess third;
    StartProgram(third);
    ASSERT_TRUE(third.waitForStarted());
    EXPECT_TRUE(WaitFor(LauncherOnScreen, 30000));
    EXPECT_EQ(third.state(), QProcess::Running);
    third.terminate();
    third.waitForFinished(20000);
}

TEST(AppStartup, TheSplashAndTheToolkitsChineseTextsAreBundled) {
    EXPECT_FALSE(QPixmap(":/images/splash.png").isNull());
    QTranslator translator;
    ASSERT_TRUE(translator.load(":/qt_zh_CN.qm"));
    EXPECT_EQ(translator.translate("QPlatformTheme", "Cancel"), QStringLiteral("取消"));
}

TEST(AppStartup, TheLockIsPerUserAndRefusesALink) {
    EXPECT_EQ(LockFilePath(), HomeDir() + "/.lockfilevexopallex");
    const QString runtime = HomeDir() + "/run";
    ASSERT_TRUE(QDir().mkpath(runtime));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    EXPECT_EQ(LockFilePath(), runtime + "/lockfilevexopallex");

    // A planted link is not followed, and its target stays untouched.
    const QString target = HomeDir() + "/victim";
    ASSERT_TRUE(QFile::link(target, LockFilePath()));
    EXPECT_FALSE(checkOnly());
    EXPECT_FALSE(QFile::exists(target));
    QFile::remove(LockFilePath());

    ASSERT_TRUE(checkOnly());
    // Record locks belong to the process: a child sees the lock as held.
    const pid_t child = fork();
    if (child == 0) _exit(checkOnly() ? 1 : 0);
    int status = -1;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    qunsetenv("XDG_RUNTIME_DIR");
}

TEST(AppStartup, TheInstalledProgramStartsFromItsLinkWithItsModelsBesideIt) {
    QTemporaryDir prefix;
    QProcess install;
    install.setProcessChannelMode(QProcess::MergedChannels);
    install.start(QStringLiteral(VEXO_CMAKE_COMMAND), {"--install", VEXO_BUILD_ROOT, "--component", "app", "--prefix",
                                                        prefix.path()});
    ASSERT_TRUE(install.waitForFinished(120000));
    ASSERT_EQ(install.exitCode(), 0) << install.readAll().toStdString();

    // A private program: the executable in lib/vexo, a relative link in bin.
    const QString link = prefix.filePath("bin/VexoPallex");
    const QString program = prefix.filePath("lib/vexo/VexoPallex");
    EXPECT_EQ(QFileInfo(link).symLinkTarget(), program);
    EXPECT_EQ(QFile::symLinkTarget(link), program);
    EXPECT_EQ(QFileInfo(link).canonicalFilePath(), QFileInfo(program).canonicalFilePath());
    char target[256] = {};
    ASSERT_GT(readlink(QFile::encodeName(link).constData(), target, sizeof target - 1), 0);
    EXPECT_STREQ(target, "../lib/vexo/VexoPallex");
    EXPECT_TRUE(QFileInfo(program).isExecutable());
    // The recognition models, as the build has them.
    for (const char* model : {"dbnet_op.onnx", "angle_op.onnx", "crnn_lite_op.onnx", "keys.txt"}) {
        QFile installed(prefix.filePath(QStringLiteral("lib/vexo/models/") + model));
        QFile built(QCoreApplication::applicationDirPath() + "/models/" + model);
        ASSERT_TRUE(installed.open(QIODevice::ReadOnly)) << model;
        ASSERT_TRUE(built.open(QIODevice::ReadOnly)) << model;
        EXPECT_TRUE(installed.readAll() == built.readAll()) << model;
    }

    // Started through the link, the program runs from lib/vexo: the folder
    // it takes its models, its font folder and the card-reading tool from.
    QProcess run;
    StartProgram(run, link);
    ASSERT_TRUE(run.waitForStarted());
    EXPECT_TRUE(WaitFor(LauncherOnScreen, 30000));  // its bundled pictures
    EXPECT_EQ(QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(run.processId())), program);
    EXPECT_EQ(run.state(), QProcess::Running);
    run.terminate();
    run.waitForFinished(20000);
}

}  // namespace
