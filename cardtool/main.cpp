#include <QCoreApplication>

#include "CardTool.h"

namespace {

/* Nothing but the reply may reach standard output or standard error. */
void Silent(QtMsgType, const QMessageLogContext&, const QString&) {}

}  // namespace

int main(int argc, char** argv) {
    qInstallMessageHandler(Silent);
    QCoreApplication* application = new QCoreApplication(argc, argv);
    static const struct {
        const char* argument;
        void (*read)();
    } kModes[] = {{"SS1", ReadIdCard},  {"SS2", ReadSSCard},  {"SS3", ReadICCard},
                  {"SS4", ReadMagCard}, {"SS5", ReadIdCard2}, {"SS6", ReadSamId}};
    const QByteArray argument = argc > 1 ? QByteArray(argv[1]) : QByteArray();
    for (const auto& mode : kModes) {
        if (argument == mode.argument) {
            OpenDevice();
            mode.read();
            CloseDevice();
            break;
        }
    }
    delete application;
    return 1;
}
