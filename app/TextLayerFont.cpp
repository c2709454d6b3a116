#include "TextLayerFont.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontMetricsF>

namespace TextLayerFont {

namespace {
// The size at which advances are measured: large enough that they are exact.
constexpr int kReferencePixels = 1000;
}  // namespace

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

QFont Font(int pixelSize) {
    QFont font(Family());
    font.setPixelSize(pixelSize);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setKerning(false);
    font.setStyleStrategy(QFont::PreferNoShaping);
    return font;
}

QVector<qreal> Advances(const QString& text) {
    const QFontMetricsF metrics(Font(kReferencePixels));
    QVector<qreal> advances(text.size(), 0.0);
    for (int i = 0; i < text.size(); ++i) {
        const bool pair = text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate();
        advances[i] = metrics.horizontalAdvance(text.mid(i, pair ? 2 : 1)) / kReferencePixels;
        if (pair) ++i;
    }
    return advances;
}

}  // namespace TextLayerFont
