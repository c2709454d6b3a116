/*
 * Draws three A4 pages of known text, English, Chinese and a mixed one with a ruled table, and
 * saves each as a picture. Each page function feeds lines to a PageDrawer, which paints them and
 * records every word with its rectangle in pixels. Finish then saves the image and hands back the
 * record, so the expected words and places come from the same calls that drew them.
 */
#include "TextPages.h"

#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QStringList>

namespace vexo_app_test {
namespace {

constexpr int kDpi = 200;
// 210 mm / 25.4 * 200 = 1653.5, rounded up; the height is 297 mm / 25.4 * 200 = 2338.6, also
// rounded up.
constexpr int kWidth = 1654;  // A4 at 200 dpi
constexpr int kHeight = 2339;
constexpr qreal kLeft = 140;

/* Points to pixels at the pages' resolution. */
int Pixels(qreal points) { return int(points * kDpi / 72 + 0.5); }

// Use one drawer per page and call Finish last, since it ends the painter.
class PageDrawer {
public:
    explicit PageDrawer(const QString& path) : image(kWidth, kHeight, QImage::Format_RGB888) {
        image.fill(Qt::white);
        page.path = path;
        painter.begin(&image);
        painter.setPen(Qt::black);
    }
    /* One line at (x, baseline), word by word, blanks between them. */
    void Line(qreal x, qreal baseline, const QString& text, qreal points = 12) {
        QFont font(QStringLiteral("Noto Sans CJK SC"));
        // A size in pixels does not depend on the screen's resolution: 12 points become 33 pixels,
        // 20 points 56.
        font.setPixelSize(Pixels(points));
        painter.setFont(font);
        const QFontMetricsF metrics(font);
        // Words are split at blanks alone, so a Chinese sentence without blanks is recorded as one
        // long word.
        for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            painter.drawText(QPointF(x, baseline), word);
            const qreal advance = metrics.horizontalAdvance(word);
            // The box spans the font's full ascent and descent, not the ink of the letters, so all
            // words of a line share top and height.
            page.words.push_back(
                {word, QRectF(x, baseline - metrics.ascent(), advance, metrics.ascent() + metrics.descent())});
            x += advance + metrics.horizontalAdvance(QLatin1Char(' '));
        }
    }
    void Rule(qreal x0, qreal y0, qreal x1, qreal y1) {
        // The wide pen is for the rule alone; restore() brings back the pen that Line draws with.
        painter.save();
        painter.setPen(QPen(Qt::black, 3));
        painter.drawLine(QPointF(x0, y0), QPointF(x1, y1));
        painter.restore();
    }
    TextPage Finish() {
        painter.end();
        // 200 / 0.0254 = 7874.02, stored as 7874 dots per metre, so that a reader of the file
        // finds 200 dpi.
        const int dotsPerMetre = int(kDpi / 0.0254 + 0.5);
        image.setDotsPerMeterX(dotsPerMetre);
        image.setDotsPerMeterY(dotsPerMetre);
        image.save(page.path);
        return page;
    }

private:
    // Declared before the painter, so that it is destroyed after it: a painter must not outlive
    // the image it paints on.
    QImage image;
    QPainter painter;
    TextPage page;
};

TextPage English(const QString& path) {
    PageDrawer d(path);
    const QStringList lines = {
        QStringLiteral("The office staff filed the first draft of the official offer."),
        QStringLiteral("The quick brown fox jumps over the lazy dog near the river."),
        QStringLiteral("Efficient workflows affect every floor of the office."),
        QStringLiteral("Scanning at 300 dpi gives 2480 x 3508 pixels for each sheet."),
        QStringLiteral("Long lines stay inside the page: this sentence runs almost from margin to margin."),
        QStringLiteral("Invoice No. 20240315-0042, Total: 1,234.56 CNY"),
    };
    qreal y = 260;
    for (const QString& line : lines) {
        d.Line(kLeft, y, line);
        // Baselines run from 260 in steps of 110, so the sixth line stands at 810.
        y += 110;
    }
    return d.Finish();
}

TextPage Chinese(const QString& path) {
    PageDrawer d(path);
    d.Line(kLeft, 260, QStringLiteral("文档采集系统识别测试页"), 20);
    const QStringList lines = {
        QStringLiteral("扫描仪与高拍仪的图像处理和文字识别。"),
        QStringLiteral("本系统支持身份证阅读、条码识别和多页文档合并。"),
        QStringLiteral("第一章 总则 第二条 本办法适用于全体员工。"),
        QStringLiteral("请于年底前提交申请材料，逾期不予受理。"),
    };
    qreal y = 400;
    for (const QString& line : lines) {
        d.Line(kLeft, y, line);
        y += 110;
    }
    return d.Finish();
}

TextPage Mixed(const QString& path) {
    PageDrawer d(path);
    d.Line(kLeft, 260, QStringLiteral("采购清单 Purchase List"), 16);
    // A table of three columns and four rows, ruled.
    const qreal columns[] = {kLeft, 620, 960, 1400};
    // Four rows of 100 pixels put the horizontal rules at 340, 440, 540, 640 and 740.
    const qreal top = 340, row = 100;
    const QStringList cells = {
        QStringLiteral("名称 Item"),     QStringLiteral("数量 Qty"), QStringLiteral("单价 Price"),
        QStringLiteral("扫描仪 Scanner"), QStringLiteral("2"),       QStringLiteral("1,280.00"),
        QStringLiteral("高拍仪 Camera"),  QStringLiteral("5"),       QStringLiteral("460.50"),
        QStringLiteral("读卡器 Reader"),  QStringLiteral("10"),      QStringLiteral("99.90"),
    };
    for (int r = 0; r <= 4; ++r) d.Rule(columns[0], top + r * row, columns[3], top + r * row);
    for (const qreal x : columns) d.Rule(x, top, x, top + 4 * row);
    // Cells are stored row by row: r = 2, c = 1 takes cells[7], "5", and draws it at x = 650 with
    // its baseline at 605, inside the row from 540 to 640.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c) d.Line(columns[c] + 30, top + r * row + 65, cells[r * 3 + c]);
    d.Line(kLeft, 900, QStringLiteral("合计 Total: 5,788.50 CNY（含税）"));
    d.Line(kLeft, 1010, QStringLiteral("备注：office supplies for the first quarter."));
    return d.Finish();
}

}  // namespace

// The folder must exist already, as QImage::save creates none. The result keeps the order English,
// Chinese, mixed.
std::vector<TextPage> MakeTextPages(const QString& dir) {
    return {English(dir + QStringLiteral("/english.png")), Chinese(dir + QStringLiteral("/chinese.png")),
            Mixed(dir + QStringLiteral("/mixed.png"))};
}

}  // namespace vexo_app_test
