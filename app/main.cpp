/* VexoPallex: shows the splash, makes sure this user runs one instance,
 * installs the toolkit's Chinese texts and hands over to the launcher. */
#include <QApplication>
#include <QPixmap>
#include <QSplashScreen>
#include <QTextCodec>
#include <QTranslator>

#include "FramelessWindow.h"
#include "combineimage2pfdorofd.h"
#include "IndexForm.h"
#include "SingleInstance.h"

int main(int argc, char* argv[]) {
    CombineImage2PFDOrOFD::SetUpRecognitionThreads();
    QApplication app(argc, argv);
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("UTF-8"));

    QSplashScreen splash{QPixmap()};
    splash.setPixmap(QPixmap(QStringLiteral(":/images/splash.png")));
    splash.show();
    app.processEvents();

    if (!checkOnly()) return 0;

    QTranslator translator;
    if (translator.load(QStringLiteral(":/qt_zh_CN.qm"))) app.installTranslator(&translator);

    IndexForm launcher(nullptr);
    launcher.setWindowFlags(Qt::FramelessWindowHint);
    launcher.show();
    CentreOnScreen(&launcher);
    splash.finish(&launcher);
    return app.exec();
}
