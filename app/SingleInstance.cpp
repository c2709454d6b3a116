#include "SingleInstance.h"

#include <fcntl.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

QString LockFilePath() {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QFileInfo(runtime).isDir())
        return runtime + QStringLiteral("/lockfilevexopallex");
    return QStandardPaths::writableLocation(QStandardPaths::HomeLocation) +
           QStringLiteral("/.lockfilevexopallex");
}

bool checkOnly() {
    const QByteArray path = QFile::encodeName(LockFilePath());
    // O_NOFOLLOW: a symbolic link in place of the lock file is refused, not
    // followed. The descriptor is never closed: the lock dies with the process.
    const int fd = open(path.constData(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd == -1) return false;
    return lockf(fd, F_TLOCK, 0) != -1;
}
