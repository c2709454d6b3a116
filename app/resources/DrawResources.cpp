/* Draws the application's resource images (splash, launcher background,
 * logo and button icons) into a folder. Run once and commit the output:
 *   cmake --build <build> --target vexo_draw_resources
 *   <build>/app/vexo_draw_resources app/resources/images */
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <functional>

namespace {

const QColor kInk(70, 78, 90);
const QColor kAccent(182, 0, 0);
const QColor kBlue(67, 145, 193);

// Set by main before the first draw call, which builds its file path from it.
QString outDir;

// Creates a transparent canvas, lets body paint on it and saves the result under outDir. The body
// receives the full canvas as a rectangle starting at (0, 0), so icon code can work in fractions
// of it or in plain pixels. The file type comes from format, not from the extension in name.
void draw(const QString& name, QSize size, const std::function<void(QPainter&, QRectF)>& body,
          const char* format = "PNG") {
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    body(p, QRectF(QPointF(0, 0), QSizeF(size)));
    // Painting has to be finished before the image is saved.
    p.end();
    image.save(outDir + "/" + name, format);
}

QPen pen(const QColor& c, qreal w) { return QPen(c, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin); }

/* White text, left-aligned and centred vertically in the box. */
void title(QPainter& p, QRectF box, int pixels, bool bold, const QString& text) {
    QFont f;
    // A size in pixels keeps the text in proportion to the fixed canvas whatever the screen
    // resolution.
    f.setPixelSize(pixels);
    f.setBold(bold);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(box, Qt::AlignLeft | Qt::AlignVCenter, text);
}

// Scales with r, apart from the corner radius of 6 pixels. For a 64 x 64 square at the origin the
// pen is 4 wide, the body spans 6.4 to 57.6 across and 19.2 to 54.4 down, and the small box on top
// starts at y 12.8. There is no fill, so whatever was painted before shows through.
void camera(QPainter& p, QRectF r, const QColor& c) {
    p.setPen(pen(c, r.width() / 16));
    p.setBrush(Qt::NoBrush);
    QRectF body = r.adjusted(r.width() * .1, r.height() * .3, -r.width() * .1, -r.height() * .15);
    p.drawRoundedRect(body, 6, 6);
    p.drawEllipse(body.center(), body.height() * .3, body.height() * .3);
    p.drawRect(QRectF(body.left() + body.width() * .15, body.top() - r.height() * .1, body.width() * .25,
                      r.height() * .1));
}

void card(QPainter& p, QRectF r, const QColor& c) {
    p.setPen(pen(c, r.width() / 18));
    p.setBrush(Qt::NoBrush);
    QRectF body = r.adjusted(r.width() * .08, r.height() * .22, -r.width() * .08, -r.height() * .22);
    p.drawRoundedRect(body, 5, 5);
    p.drawEllipse(QRectF(body.left() + body.width() * .1, body.top() + body.height() * .2,
                         body.width() * .25, body.height() * .4));
    for (int i = 0; i < 3; ++i) {
        // The three text lines sit at 30, 50 and 70 percent of the card's height, to the right of
        // the oval.
        qreal y = body.top() + body.height() * (.3 + .2 * i);
        p.drawLine(QPointF(body.left() + body.width() * .45, y), QPointF(body.right() - body.width() * .1, y));
    }
}

void arrowTurn(QPainter& p, QRectF r, bool left) {
    p.setPen(pen(kInk, r.width() / 10));
    QRectF arc = r.adjusted(r.width() * .2, r.height() * .2, -r.width() * .2, -r.height() * .2);
    // Qt counts arc angles in sixteenths of a degree, from three o'clock and counter-clockwise.
    // Both arcs start at twelve o'clock and cover three quarters: the left one ends at three
    // o'clock (90 + 270 = 360), the right one at nine o'clock (90 - 270 = -180).
    p.drawArc(arc, left ? 90 * 16 : 90 * 16, left ? 270 * 16 : -270 * 16);
    QPointF tip(arc.center().x(), arc.top());
    // The sign of d mirrors the arrow head: its two strokes run to the right of the tip for a left
    // turn and to the left for a right turn.
    qreal d = r.width() * .15 * (left ? 1 : -1);
    p.drawLine(tip, tip + QPointF(d, -d));
    p.drawLine(tip, tip + QPointF(d, d));
}

// Positions are computed from the size of r alone, so r must start at (0, 0), as the rectangle
// from draw does.
void magnifier(QPainter& p, QRectF r, bool plus) {
    p.setPen(pen(kInk, r.width() / 10));
    QPointF c(r.width() * .42, r.height() * .42);
    qreal rad = r.width() * .26;
    p.drawEllipse(c, rad, rad);
    // The handle begins 0.75 radii right and down of the centre, which is about 1.06 radii away on
    // the diagonal, just outside the glass.
    p.drawLine(c + QPointF(rad * .75, rad * .75), QPointF(r.width() * .88, r.height() * .88));
    p.drawLine(c - QPointF(rad * .5, 0), c + QPointF(rad * .5, 0));
    if (plus) p.drawLine(c - QPointF(0, rad * .5), c + QPointF(0, rad * .5));
}

void documentIcon(QPainter& p, QRectF r, const QColor& c, const QString& text) {
    p.setPen(pen(c, r.width() / 20));
    p.setBrush(Qt::white);
    QRectF page = r.adjusted(r.width() * .18, r.height() * .08, -r.width() * .18, -r.height() * .08);
    p.drawRect(page);
    p.setBrush(c);
    // The coloured band starts at the middle of the page and takes 30 percent of its height. It is
    // painted after the white page and before the white text, which would not show without it.
    p.drawRect(QRectF(page.left(), page.center().y(), page.width(), page.height() * .3));
    QFont f;
    f.setBold(true);
    // Cut to whole pixels: a 64 pixel icon gets 12 pixel letters.
    f.setPixelSize(int(r.height() * .2));
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRectF(page.left(), page.center().y(), page.width(), page.height() * .3), Qt::AlignCenter, text);
}

}  // namespace

int main(int argc, char** argv) {
    // Text drawing needs Qt's font system, which exists only once the application object does.
    QGuiApplication app(argc, argv);
    outDir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("images");
    // Saving an image does not create folders, so the output folder is made first. The default
    // name is relative to the working directory.
    QDir().mkpath(outDir);

    draw("splash.png", {480, 270}, [](QPainter& p, QRectF r) {
        QLinearGradient g(r.topLeft(), r.bottomRight());
        g.setColorAt(0, QColor(93, 93, 93));
        g.setColorAt(1, QColor(185, 185, 185));
        p.fillRect(r, g);
        camera(p, QRectF(40, 70, 130, 130), Qt::white);
        title(p, QRectF(190, 90, 280, 60), 40, true, "VexoPallex");
        title(p, QRectF(192, 150, 280, 30), 16, false, "document capture");
    });
    draw("index.png", {640, 300}, [](QPainter& p, QRectF r) {
        QLinearGradient g(r.topLeft(), r.bottomLeft());
        g.setColorAt(0, QColor(62, 84, 110));
        // Two equal stops followed by a near one make a band instead of a gradual blend: on 300
        // rows the dark colour holds down to y 90 and turns light by y 93. The white title ends at
        // y 70, so it stays on the dark part.
        g.setColorAt(0.3, QColor(62, 84, 110));
        g.setColorAt(0.31, QColor(246, 246, 246));
        g.setColorAt(1, QColor(226, 226, 226));
        p.fillRect(r, g);
        title(p, QRectF(30, 20, 400, 50), 30, true, "VexoPallex");
    });
    // White on a transparent canvas, so it is visible only over a darker background.
    draw("logo.png", {400, 60}, [](QPainter& p, QRectF) {
        camera(p, QRectF(12, 4, 52, 52), Qt::white);
        title(p, QRectF(76, 0, 320, 60), 30, true, "VexoPallex");
    });
    draw("Vexolog.ico", {32, 32}, [](QPainter& p, QRectF r) {
        p.setBrush(kAccent);
        // Suppresses the outline of the red square; camera then sets its own pen and brush.
        p.setPen(Qt::NoPen);
        p.drawRoundedRect(r, 6, 6);
        camera(p, r, Qt::white);
    }, "ICO");
    const QSize icon(64, 64);
    draw("gpy3.png", icon, [](QPainter& p, QRectF r) { camera(p, r, kInk); });
    draw("singleCapture.png", icon, [](QPainter& p, QRectF r) {
        p.setBrush(kAccent);
        p.setPen(Qt::NoPen);
        p.drawEllipse(r.adjusted(4, 4, -4, -4));
        camera(p, r.adjusted(8, 8, -8, -8), Qt::white);
    });
    // Two 54 x 54 cameras, the grey one shifted right by 10 and the dark one shifted down by 10.
    // The dark one is painted last so that its lines lie on top where they cross.
    draw("seriesCapture.png", icon, [](QPainter& p, QRectF r) {
        camera(p, r.adjusted(10, 0, 0, -10), QColor(150, 150, 150));
        camera(p, r.adjusted(0, 10, -10, 0), kInk);
    });
    draw("idCopy.png", icon, [](QPainter& p, QRectF r) { card(p, r, kBlue); });
    draw("scanner.png", icon, [](QPainter& p, QRectF r) {
        p.setPen(pen(kInk, 4));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(r.adjusted(6, 26, -6, -12), 4, 4);
        // The slanted line above the box is the raised lid; the red one inside it is the scan
        // line.
        p.drawLine(QPointF(14, 20), QPointF(50, 8));
        p.setPen(pen(kAccent, 3));
        p.drawLine(QPointF(12, 38), QPointF(52, 38));
    });
    draw("barCode.png", icon, [](QPainter& p, QRectF) {
        // Even entries are bars and odd ones gaps, in units of two pixels, with one more pixel
        // after each entry. The first bar covers x 8 to 14, the gap entry moves x from 15 to 18,
        // and the last bar ends at 60, inside the 64 pixel icon. The loop limit must match the
        // number of entries.
        const int widths[] = {3, 1, 2, 1, 4, 1, 2, 3, 1, 2, 1, 3};
        qreal x = 8;
        for (int i = 0; i < 12; ++i) {
            if (i % 2 == 0) p.fillRect(QRectF(x, 12, widths[i] * 2, 40), kInk);
            x += widths[i] * 2 + 1;
        }
    });
    draw("ofd.png", icon, [](QPainter& p, QRectF r) { documentIcon(p, r, kAccent, "PDF"); });
    draw("pdfLogo.png", icon, [](QPainter& p, QRectF r) { documentIcon(p, r, kAccent, "PDF"); });
    draw("opdformat.png", icon, [](QPainter& p, QRectF r) { documentIcon(p, r, kBlue, "OFD"); });
    draw("zoomIn.png", icon, [](QPainter& p, QRectF r) { magnifier(p, r, true); });
    draw("zoomOut.png", icon, [](QPainter& p, QRectF r) { magnifier(p, r, false); });
    draw("left.png", icon, [](QPainter& p, QRectF r) { arrowTurn(p, r, true); });
    draw("right.png", icon, [](QPainter& p, QRectF r) { arrowTurn(p, r, false); });
    draw("downarrow.png", {16, 16}, [](QPainter& p, QRectF) {
        p.setPen(Qt::NoPen);
        p.setBrush(kInk);
        // y grows downward, so the corner at y 12 is the point of the arrow.
        p.drawPolygon(QPolygonF({QPointF(2, 5), QPointF(14, 5), QPointF(8, 12)}));
    });
    draw("openSave.png", {40, 44}, [](QPainter& p, QRectF) {
        p.setPen(pen(kInk, 2));
        p.setBrush(QColor(240, 200, 90));
        QPainterPath folder;
        folder.moveTo(3, 10);
        folder.lineTo(15, 10);
        folder.lineTo(19, 15);
        folder.lineTo(37, 15);
        folder.lineTo(37, 38);
        folder.lineTo(3, 38);
        // Draws the left edge back to the start, completing the outline for the pen.
        folder.closeSubpath();
        p.drawPath(folder);
    });
    draw("upload.png", {30, 30}, [](QPainter& p, QRectF) {
        p.setPen(Qt::NoPen);
        p.setBrush(kBlue);
        p.drawPolygon(QPolygonF({QPointF(15, 3), QPointF(27, 15), QPointF(20, 15), QPointF(20, 27),
                                 QPointF(10, 27), QPointF(10, 15), QPointF(3, 15)}));
    });
    draw("close.png", icon, [](QPainter& p, QRectF r) {
        p.setPen(pen(kAccent, 6));
        // The 14 pixel inset gives strokes from (14, 14) to (50, 50) and from (50, 14) to (14,
        // 50), leaving room for the round ends of the wide pen.
        p.drawLine(r.topLeft() + QPointF(14, 14), r.bottomRight() - QPointF(14, 14));
        p.drawLine(r.topRight() + QPointF(-14, 14), r.bottomLeft() + QPointF(14, -14));
    });
    return 0;
}
