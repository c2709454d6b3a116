#include <QCoreApplication>

#include <cstdio>

#include "CardTool.h"

namespace {

/* Nothing but the reply (and the usage, for an argument that names no mode)
 * may reach standard output or standard error. */
void Silent(QtMsgType, const QMessageLogContext&, const QString&) {}

/* On standard error, so that a caller reading the reply never takes it for one. */
void PrintUsage() {
    fputs("usage: VexoReadSSCard SS1|SS2|SS3|SS4|SS5|SS6\n"
          "Reads one card through lib/libCardeon.so beside the tool and prints one reply on\n"
          "standard output, without a line end:\n"
          "  SS1  ID card: name, gender, nation, birth date, address, ID number, issuing\n"
          "       office, validity start and end, photo (Base64 JPEG), joined by \"|\"\n"
          "  SS2  social-security card: card number, social-security number, name, gender,\n"
          "       nation, birth date, joined by \"|\"\n"
          "  SS3  bank-card number\n"
          "  SS4  magnetic stripe: tracks 1, 2 and 3, joined by \"|\"\n"
          "  SS5  ID card: the whole record\n"
          "  SS6  the security module's identity\n"
          "\"0\": no reader, or the read failed; \"-1\": the ID card could not be read.\n"
          "The exit status is always 1.\n",
          stderr);
}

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
    bool known = false;
    for (const auto& mode : kModes) {
        if (argument == mode.argument) {
            OpenDevice();
            mode.read();
            CloseDevice();
            known = true;
            break;
        }
    }
    if (!known) PrintUsage();
    delete application;
    return 1;
}
