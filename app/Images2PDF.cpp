/* The PDF writer: one page per picture at the picture's physical size, the
 * picture over the whole page and, for the double layer, the recognised
 * text drawn under it (hidden by the picture, kept for search and copy). */
#include <QDir>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

#include "TextLayerFont.h"
#include "combineimage2pfdorofd.h"

namespace {

bool AcceptedExtension(const QString& path) {
    const QString upper = path.toUpper();
    for (const char* ext : {".JPG", ".JPEG", ".PNG", ".BMP", ".TIF", ".TIFF"})
        if (upper.endsWith(QLatin1String(ext))) return true;
    return false;
}

bool IsJpeg(const QString& path) {
    const QString upper = path.toUpper();
    return upper.endsWith(QLatin1String(".JPG")) || upper.endsWith(QLatin1String(".JPEG"));
}

// Dots per metre of a picture along one axis; Qt's 96 dpi when it has none.
double DotsPerMetre(int value) { return value > 0 ? value : 3780; }

/* The page of a picture: its own physical size (pixels at its resolution)
 * in points, no margins; the device resolution is its horizontal dots per
 * inch, truncated. */
QPageLayout PageOf(const QImage& picture, int* resolution) {
    const double dpiX = DotsPerMetre(picture.dotsPerMeterX()) * 0.0254;
    const double dpiY = DotsPerMetre(picture.dotsPerMeterY()) * 0.0254;
    *resolution = int(dpiX);
    const QSizeF points(picture.width() * 72.0 / dpiX, picture.height() * 72.0 / dpiY);
    return QPageLayout(QPageSize(points, QPageSize::Point), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0));
}

/* The recognised lines of the picture, each in its box: the text-layer
 * font as high as the box, its first line's top on the box's top, scaled
 * horizontally so that the font's own advances span the box's width. */
void DrawTextLayer(QPainter& painter, const QRectF& viewPort, const QImage& picture, const OcrResult& result) {
    const float xScale = float(viewPort.width()) / float(picture.width());
    const float yScale = float(viewPort.height()) / float(picture.height());
    for (const TextBlock& block : result.textBlocks) {
        const cv::Point p0 = block.boxPoint[0], p1 = block.boxPoint[1], p3 = block.boxPoint[3];
        const int fontHeight = int(std::abs(p3.y - p0.y) * xScale);
        const float width = (p1.x - p0.x) * xScale;
        const QString text = QString::fromStdString(block.text);
        if (fontHeight <= 0 || width <= 0 || text.isEmpty()) continue;
        qreal natural = 0;
        for (const qreal advance : TextLayerFont::Advances(text)) natural += advance * fontHeight;
        if (natural <= 0) continue;
        const QFont font = TextLayerFont::Font(fontHeight);
        painter.save();
        painter.setFont(font);
        painter.translate(p0.x * xScale, p0.y * yScale + QFontMetricsF(font).ascent());
        painter.scale(width / natural, 1.0);
        painter.drawText(QPointF(0, 0), text);
        painter.restore();
    }
}

}  // namespace

int CombineImage2PFDOrOFD::Images2PDF(const QString& images, const QString& pdfSavePath, bool ocr) {
    textLayerLeftOut.clear();
    const QStringList paths = images.split(QLatin1Char('|'));
    const QString folder = QFileInfo(pdfSavePath).absolutePath();
    if (!QFileInfo(folder).isDir() && !QDir().mkdir(folder)) return -1;
    for (const QString& path : paths) {
        if (path.isEmpty() || !QFileInfo(path).isFile()) return -2;
        if (!AcceptedExtension(path)) return -3;
    }
    // A picture that cannot be decoded fails the call before anything is written.
    for (const QString& path : paths)
        if (QImage(path).isNull()) return 0;
    if (ocr) ocr = TextLayerReady();

    // The new document replaces an existing file only once it is complete.
    QSaveFile out(pdfSavePath);
    if (!out.open(QIODevice::WriteOnly)) return 0;
    QPdfWriter writer(&out);
    writer.setCreator(QStringLiteral("VexoPallex"));
    QPainter painter;
    for (int i = 0; i < paths.size(); ++i) {
        const QImage picture(paths[i]);
        int resolution = 0;
        const QPageLayout layout = PageOf(picture, &resolution);
        writer.setResolution(resolution);
        writer.setPageLayout(layout);
        if (i == 0) {
            if (!painter.begin(&writer)) return 0;
        } else {
            writer.newPage();
        }
        // The whole page (whole points, as the document stores it) in device
        // units, unrounded, so that the picture covers it exactly.
        const QRectF viewPort(QPointF(0, 0), QSizeF(layout.fullRectPoints().size()) * (resolution / 72.0));
        if (ocr) DrawTextLayer(painter, viewPort, picture, OcrImage(picture));
        // Pictures that were stored without loss are embedded without loss;
        // JPEG pictures are embedded as JPEG again.
        painter.setRenderHint(QPainter::LosslessImageRendering, !IsJpeg(paths[i]));
        painter.drawImage(viewPort, picture);
    }
    painter.end();
    return out.commit() ? 1 : 0;
}
