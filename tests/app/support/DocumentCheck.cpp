/*
 * Runs command-line tools and compares pictures, so that a test can render a PDF page and measure
 * how far it is from the picture that went in. The rendering and the making of pages both go
 * through RunTool and count any exit code but 0 as failure. A failed rendering comes back as a
 * null picture, which MeanDifference rates 255 against any picture more than 2 pixels wide or
 * high.
 */
#include "DocumentCheck.h"

#include <QDir>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <cmath>

namespace vexo_app_test {

ToolRun RunTool(const QString& program, const QStringList& args) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, args);
    // Also taken when the program could not be started. A process still running is killed by the
    // QProcess destructor.
    if (!process.waitForFinished(60000)) return {-1, QStringLiteral("did not finish")};
    // After a crash exitCode() means nothing, so -1 stands in for it.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAll())};
}

QImage WritePicture(const QString& path, int width, int height, int dotsPerMetre) {
    QImage picture(width, height, QImage::Format_RGB888);
    picture.fill(QColor(250, 250, 245));
    QPainter painter(&picture);
    // For 300 x 200 pixels, red covers x 0-99, y 0-99, blue x 100-199, y 100-199, and the dark bar
    // x 200-299, y 0-49. The uneven layout makes a flipped or turned rendering differ.
    painter.fillRect(QRect(0, 0, width / 3, height / 2), QColor(200, 30, 30));
    painter.fillRect(QRect(width / 3, height / 2, width / 3, height / 2), QColor(30, 60, 190));
    painter.fillRect(QRect(2 * width / 3, 0, width / 3, height / 4), QColor(20, 20, 20));
    painter.end();
    picture.setDotsPerMeterX(dotsPerMetre);
    picture.setDotsPerMeterY(dotsPerMetre);
    picture.save(path);
    return picture;
}

double MeanDifference(const QImage& a, const QImage& b) {
    if (std::abs(a.width() - b.width()) > 2 || std::abs(a.height() - b.height()) > 2) return 255;
    const QImage x = a.convertToFormat(QImage::Format_RGB888), y = b.convertToFormat(QImage::Format_RGB888);
    const int width = std::min(x.width(), y.width()), height = std::min(x.height(), y.height());
    double sum = 0;
    for (int row = 0; row < height; ++row) {
        const uchar* p = x.constScanLine(row);
        const uchar* q = y.constScanLine(row);
        // Counts width * 3 bytes, not the whole scan line, which may end in padding.
        for (int i = 0; i < width * 3; ++i) sum += std::abs(int(p[i]) - int(q[i]));
    }
    return sum / (double(width) * height * 3);
}

QImage RenderPdfPage(const QString& pdf, int page, QSize size) {
    QTemporaryDir dir;
    const QString stem = dir.filePath(QStringLiteral("page"));
    const ToolRun run = RunTool(QStringLiteral("pdftoppm"),
                                {QStringLiteral("-scale-to-x"), QString::number(size.width()),
                                 QStringLiteral("-scale-to-y"), QString::number(size.height()), QStringLiteral("-f"),
                                 QString::number(page), QStringLiteral("-l"), QString::number(page),
                                 QStringLiteral("-singlefile"), QStringLiteral("-png"), pdf, stem});
    // -singlefile keeps the page number out of the name, so the output is exactly page.png. It is
    // loaded before dir goes out of scope and deletes the folder.
    return run.exitCode == 0 ? QImage(stem + QStringLiteral(".png")) : QImage();
}

bool MakeOcrPages(const QString& dir) {
    return RunTool(QStringLiteral(VEXO_MAKE_PAGES), {dir, QStringLiteral("200")}).exitCode == 0;
}

}  // namespace vexo_app_test
