/* Support of the desktop application's tests: every test process gets its
 * own X server (Xvfb, display chosen by the server) and one QApplication,
 * every case a fresh home folder; modal dialogs are answered by a
 * ModalAnswerer. */
#ifndef VEXO_TEST_APP_GUITEST_H
#define VEXO_TEST_APP_GUITEST_H

#include <QMessageBox>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>

namespace vexo_app_test {

/* The running case's home folder (created for the case, in the process's). */
QString HomeDir();

/* Runs the event loop until cond() holds or timeoutMs passed; cond()'s last value. */
bool WaitFor(const std::function<bool()>& cond, int timeoutMs = 10000);

/* While it lives, an "xdg-open" of the test's own comes first on PATH; it
 * appends each argument it is given, a line each, to the file record(). */
class XdgOpenStub {
public:
    XdgOpenStub();
    ~XdgOpenStub();
    QString record() const { return bin_.path() + "/opened"; }

private:
    QTemporaryDir bin_;
    QByteArray searchPath_;
};

/* Answers every modal dialog that comes up while it lives: message boxes
 * with `reply`, input dialogs with `inputAnswer` (or cancels them), file
 * dialogs with `chosenDir` (or cancels them), and records what it saw. */
class ModalAnswerer : public QObject {
    Q_OBJECT
public:
    ModalAnswerer();

    QMessageBox::StandardButton reply = QMessageBox::Ok;
    QString inputAnswer;
    bool cancelInput = false;
    QString chosenDir;   // empty: cancel the file dialog
    QString chosenFile;  // for a save dialog, takes precedence over chosenDir

    QStringList messages;      // texts of the message boxes
    QStringList inputPresets;  // texts the input dialogs were preset with

private:
    void answer();
    QTimer timer;
};

}  // namespace vexo_app_test

#endif
