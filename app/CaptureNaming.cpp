#include "CaptureNaming.h"

#include <fcntl.h>
#include <stdio.h>

#include <QFile>

namespace {
// Leaves room for a prefix-free suffix within the 255-byte name limit.
constexpr int kMaxStemBytes = 200;
}  // namespace

QString CaptureStem(bool byTime, int number, const QDateTime& now) {
    if (byTime) return now.toString(QStringLiteral("yyyyMMdd")) + now.toString(QStringLiteral("hhmmsszzz"));
    return QStringLiteral("%1").arg(number, 5, 10, QLatin1Char('0'));
}

QString CapturePath(const QString& folder, const QString& prefix, const QString& stem,
                    const QString& format) {
    return folder + "/" + prefix + stem + "." + format;
}

QString SafeFileStem(const QString& text) {
    QString stem;
    for (uint code : text.toUcs4()) {
        const QChar::Category category = QChar::category(code);
        if (code == '/' || code == '\\' || category == QChar::Other_Control ||
            category == QChar::Other_Format || category == QChar::Other_Surrogate ||
            category == QChar::Separator_Line || category == QChar::Separator_Paragraph)
            continue;
        const QString next = stem + QString::fromUcs4(&code, 1);
        if (next.toUtf8().size() > kMaxStemBytes) break;
        stem = next;
    }
    // No leading dots: neither "." nor ".." nor a file hidden from the user.
    while (stem.startsWith(QLatin1Char('.'))) stem.remove(0, 1);
    if (stem.trimmed().isEmpty()) return {};
    return stem;
}

bool RenameNoReplace(const QString& from, const QString& to) {
    return renameat2(AT_FDCWD, QFile::encodeName(from).constData(), AT_FDCWD,
                     QFile::encodeName(to).constData(), RENAME_NOREPLACE) == 0;
}
