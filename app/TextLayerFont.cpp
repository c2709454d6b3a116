#include "TextLayerFont.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QFontDatabase>

namespace TextLayerFont {

QString FileName() { return QStringLiteral("DroidSansFallbackFull.ttf"); }

QString FilePath() {
    const QString candidates[] = {
        QCoreApplication::applicationDirPath() + QStringLiteral("/lib/fonts/") + FileName(),
        QStringLiteral("/usr/share/fonts/truetype/droid/") + FileName(),
    };
    for (const QString& path : candidates)
        if (QFileInfo(path).isFile()) return path;
    return QString();
}

QString Family() {
    static const QString family = [] {
        const int id = QFontDatabase::addApplicationFont(FilePath());
        const QStringList families = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
        return families.isEmpty() ? QString() : families.first();
    }();
    return family;
}

}  // namespace TextLayerFont
