// The documents' invisible text layers on pages drawn here (English,
// Chinese, and both mixed with a ruled table): what the recogniser reads
// comes back out of the PDF (pdftotext) and out of the OFD's content parts
// on the page, inside the recognised boxes and on the words drawn there.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <cstdlib>
#include <functional>

#include "DocumentCheck.h"
#include "GuiTest.h"
#include "TextLayerFont.h"
#include "TextPages.h"
#include "combineimage2pfdorofd.h"

namespace {

using vexo_app_test::DrawnWord;
using vexo_app_test::RunTool;
using vexo_app_test::TextPage;

constexpr double kDpi = 200;
constexpr double kPxPerMm = kDpi / 25.4;

struct Box {
    QString text;
    QRectF rect;  // pixels
};

QString Squeezed(QString text) { return text.remove(QRegularExpression(QStringLiteral("\\s"))); }

/* The recogniser's lines of a picture: text and box in pixels. */
std::vector<Box> Blocks(const OcrResult& result) {
    std::vector<Box> blocks;
    for (const TextBlock& b : result.textBlocks) {
        const cv::Point p0 = b.boxPoint[0], p1 = b.boxPoint[1], p3 = b.boxPoint[3];
        blocks.push_back({QString::fromStdString(b.text), QRectF(p0.x, p0.y, p1.x - p0.x, p3.y - p0.y)});
    }
    return blocks;
}

/* The words pdftotext finds on the first page, in pixels at kDpi. */
std::vector<Box> PdfWords(const QString& pdf) {
    const QString html = RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")}).out;
    const QRegularExpression word(QStringLiteral(
        "<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)</word>"));
    std::vector<Box> words;
    const double px = kDpi / 72;
    for (auto m = word.globalMatch(html); m.hasNext();) {
        const QRegularExpressionMatch w = m.next();
        QXmlStreamReader entity(QStringLiteral("<w>") + w.captured(5) + QStringLiteral("</w>"));
        entity.readNextStartElement();
        words.push_back({entity.readElementText(),
                         QRectF(QPointF(w.captured(1).toDouble() * px, w.captured(2).toDouble() * px),
                                QPointF(w.captured(3).toDouble() * px, w.captured(4).toDouble() * px))});
    }
    return words;
}

/* The block whose box holds the middle of rect; null when none does. */
const Box* BlockAt(const std::vector<Box>& blocks, const QRectF& rect) {
    for (const Box& b : blocks)
        if (b.rect.contains(rect.center())) return &b;
    return nullptr;
}

/* The drawn word of the same line with the same text as a found word, if any. */
const DrawnWord* Drawn(const TextPage& page, const Box& found) {
    const DrawnWord* best = nullptr;
    for (const DrawnWord& w : page.words)
        if (w.text == found.text && std::abs(w.box.center().y() - found.rect.center().y()) < w.box.height() / 2 &&
            (!best || QLineF(w.box.center(), found.rect.center()).length() <
                          QLineF(best->box.center(), found.rect.center()).length()))
            best = &w;
    return best;
}

/* The share of the narrower box's width that two boxes have in common. */
double Overlap(const QRectF& a, const QRectF& b) {
    const double common = std::min(a.right(), b.right()) - std::max(a.left(), b.left());
    return std::max(0.0, common) / std::min(a.width(), b.width());
}

class TextLayer : public testing::Test {
protected:
    void SetUp() override {
        qputenv("TMPDIR", QFile::encodeName(tmp.path()));
        pages = vexo_app_test::MakeTextPages(dir.path());
    }
    QTemporaryDir dir, tmp;
    std::vector<TextPage> pages;
    CombineImage2PFDOrOFD writer;
};

TEST_F(TextLayer, PdfGivesBackTheRecognisedTextOnItsWords) {
    for (const TextPage& page : pages) {
        SCOPED_TRACE(page.path.toStdString());
        const QImage picture(page.path);
        const std::vector<Box> blocks = Blocks(writer.OcrImage(picture));
        ASSERT_GE(blocks.size(), 4u);
        const QString pdf = page.path + ".pdf";
        ASSERT_EQ(writer.Images2PDF(page.path, pdf, true), 1);
        EXPECT_TRUE(writer.TextLayerLeftOut().isEmpty());

        // The text in content order is the recognised text, every character of it.
        QString recognised;
        for (const Box& b : blocks) recognised += b.text;
        const QString raw =
            RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-raw"), pdf, QStringLiteral("-")}).out;
        EXPECT_EQ(Squeezed(raw).toStdString(), Squeezed(recognised).toStdString());

        // Every font of the layer is embedded and maps its glyphs back to the text.
        const QStringList fonts =
            RunTool(QStringLiteral("pdffonts"), {pdf}).out.split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(2);
        ASSERT_FALSE(fonts.isEmpty());
        for (const QString& font : fonts)
            EXPECT_TRUE(font.contains(QRegularExpression(QStringLiteral("\\byes\\s+\\S+\\s+yes\\s+\\d+"))))
                << font.toStdString();

        const std::vector<Box> words = PdfWords(pdf);
        ASSERT_FALSE(words.empty());
        int onDrawnWords = 0;
        double worst = 1;
        for (const Box& w : words) {
            SCOPED_TRACE(w.text.toStdString());
            // On the page, in the box of the line it was recognised in.
            EXPECT_GE(w.rect.left(), 0);
            EXPECT_LE(w.rect.right(), picture.width());
            const Box* block = BlockAt(blocks, w.rect);
            ASSERT_NE(block, nullptr);
            EXPECT_GE(w.rect.left(), block->rect.left() - 2);
            EXPECT_LE(w.rect.right(), block->rect.right() + 2);
            // Found where it was drawn.
            if (const DrawnWord* drawn = Drawn(page, w)) {
                EXPECT_GT(Overlap(drawn->box, w.rect), 0.6) << drawn->box.left() << " " << w.rect.left();
                ++onDrawnWords;
                worst = std::min(worst, Overlap(drawn->box, w.rect));
            }
        }
        // Most words come back exactly as drawn.
        EXPECT_GT(onDrawnWords, int(page.words.size() * 7 / 10)) << onDrawnWords << " of " << page.words.size();
        std::printf("%s: %d of %zu words found where they were drawn, overlap at least %.2f\n",
                    qPrintable(QFileInfo(page.path).fileName()), onDrawnWords, page.words.size(), worst);
        // Each line's words span its box.
        for (const Box& b : blocks) {
            double left = 1e9, right = -1e9;
            for (const Box& w : words)
                if (BlockAt(blocks, w.rect) == &b) left = std::min(left, w.rect.left()), right = std::max(right, w.rect.right());
            EXPECT_NEAR(left, b.rect.left(), 2) << b.text.toStdString();
            EXPECT_NEAR(right, b.rect.right(), 2) << b.text.toStdString();
        }
    }
    // Words with the letter pairs fonts join can be searched for.
    const std::vector<Box> english = PdfWords(pages[0].path + ".pdf");
    EXPECT_TRUE(std::any_of(english.begin(), english.end(), [](const Box& w) { return w.text == "office"; }));
}

/* One text object of an OFD page: its text, its box and where each of its
 * characters starts, in pixels at kDpi. */
struct OfdLine {
    QString text;
    QRectF box;
    std::vector<double> starts;
    double size = 0;  // pixels
};

std::vector<OfdLine> OfdLines(const QString& content, QSizeF* page) {
    QFile file(content);
    std::vector<OfdLine> lines;
    if (!file.open(QIODevice::ReadOnly)) return lines;
    QXmlStreamReader xml(&file);
    bool inPhysicalBox = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("PhysicalBox")) inPhysicalBox = true;
        if (xml.isCharacters() && inPhysicalBox) {
            const QStringList box = xml.text().toString().split(' ');
            *page = QSizeF(box.value(2).toDouble() * kPxPerMm, box.value(3).toDouble() * kPxPerMm);
            inPhysicalBox = false;
        }
        if (xml.isStartElement() && xml.name() == QLatin1String("TextObject")) {
            const QStringList b = xml.attributes().value("Boundary").toString().split(' ');
            OfdLine line;
            line.box = QRectF(b.value(0).toDouble(), b.value(1).toDouble(), b.value(2).toDouble(), b.value(3).toDouble());
            line.box = QRectF(line.box.topLeft() * kPxPerMm, line.box.size() * kPxPerMm);
            line.size = xml.attributes().value("Size").toDouble() * kPxPerMm;
            lines.push_back(line);
        }
        if (xml.isStartElement() && xml.name() == QLatin1String("TextCode") && !lines.empty()) {
            OfdLine& line = lines.back();
            double x = line.box.left() + xml.attributes().value("X").toDouble() * kPxPerMm;
            const QStringList deltas = xml.attributes().value("DeltaX").toString().split(' ', Qt::SkipEmptyParts);
            line.starts.push_back(x);
            for (const QString& d : deltas) line.starts.push_back(x += d.toDouble() * kPxPerMm);
            line.text = xml.readElementText();
        }
    }
    EXPECT_FALSE(xml.hasError()) << content.toStdString();
    return lines;
}

TEST_F(TextLayer, OfdLaysEveryLineOutInItsBoxWithTheFontsAdvances) {
    for (const TextPage& page : pages) {
        SCOPED_TRACE(page.path.toStdString());
        const std::vector<Box> blocks = Blocks(writer.OcrImage(QImage(page.path)));
        ASSERT_GE(blocks.size(), 4u);
        const QString ofd = page.path + ".ofd", unpacked = page.path + ".parts";
        ASSERT_EQ(writer.Images2OFD(page.path, ofd, true), 1);
        EXPECT_TRUE(writer.TextLayerLeftOut().isEmpty());
        ASSERT_EQ(RunTool(QStringLiteral("unzip"), {QStringLiteral("-q"), ofd, QStringLiteral("-d"), unpacked}).exitCode, 0);
        QSizeF area;
        const std::vector<OfdLine> lines = OfdLines(unpacked + "/Doc_0/Pages/Page_0/Content.xml", &area);
        EXPECT_NEAR(area.width(), QImage(page.path).width(), 1);

        // The recognised lines in their order, each in its own box.
        ASSERT_EQ(lines.size(), blocks.size());
        int onDrawnWords = 0, drawnWords = 0;
        for (size_t i = 0; i < lines.size(); ++i) {
            const OfdLine& line = lines[i];
            SCOPED_TRACE(line.text.toStdString());
            EXPECT_EQ(line.text, blocks[i].text);
            EXPECT_NEAR(line.box.left(), blocks[i].rect.left(), 0.5);
            EXPECT_NEAR(line.box.width(), blocks[i].rect.width(), 0.5);
            ASSERT_EQ(int(line.starts.size()), line.text.size());
            // Every character starts inside the box and the page; the line fills its box.
            for (const double x : line.starts) {
                EXPECT_GE(x, line.box.left() - 0.01);
                EXPECT_LT(x, line.box.right());
                EXPECT_LT(x, area.width());
            }
            if (line.text.size() >= 4) {
                const double run = line.starts.back() - line.starts.front();
                EXPECT_GT(run, line.box.width() * (line.text.size() - 2) / line.text.size());
            }
            // Narrow letters advance less than wide ones, blanks less than Chinese characters.
            const auto advance = [&line](int at) { return line.starts[at + 1] - line.starts[at]; };
            const auto first = [&line](const std::function<bool(QChar)>& is) {
                for (int k = 0; k + 1 < line.text.size(); ++k)
                    if (is(line.text[k])) return k;
                return -1;
            };
            const int narrow = first([](QChar c) { return c == 'i'; }), wide = first([](QChar c) { return c == 'm'; });
            const int blank = first([](QChar c) { return c == ' '; });
            const int han = first([](QChar c) { return c.script() == QChar::Script_Han; });
            if (narrow >= 0 && wide >= 0) {
                EXPECT_LT(advance(narrow), 0.6 * advance(wide));
            }
            if (blank >= 0 && han >= 0) {
                EXPECT_LT(advance(blank), 0.6 * advance(han));
            }
            // The drawn words of this line start where their characters are laid out.
            int from = 0;  // the drawn words come in line order
            for (const DrawnWord& w : page.words) {
                if (!line.box.contains(w.box.center())) continue;
                ++drawnWords;
                int at = line.text.indexOf(w.text, from);
                while (at > 0 && !line.text[at - 1].isSpace()) at = line.text.indexOf(w.text, at + 1);
                if (at < 0) continue;
                from = at + w.text.size();
                EXPECT_NEAR(line.starts[at], w.box.left(), 0.4 * line.size) << w.text.toStdString();
                const double end = at + w.text.size() < line.text.size() ? line.starts[at + w.text.size()] : line.box.right();
                EXPECT_GT(Overlap(w.box, QRectF(line.starts[at], line.box.top(), end - line.starts[at], 1)), 0.6)
                    << w.text.toStdString();
                ++onDrawnWords;
            }
        }
        EXPECT_GT(onDrawnWords, drawnWords * 7 / 10) << onDrawnWords << " of " << drawnWords;
        std::printf("%s: %d of %d drawn words found where they were drawn\n", qPrintable(QFileInfo(page.path).fileName()),
                    onDrawnWords, drawnWords);
    }
}

/* Without the text-layer font both writers go on without the layer and
 * say why. The test runs itself again with the font's folder hidden. */
TEST_F(TextLayer, WithoutItsFontBothWritersLeaveTheLayerOutAndSaySo) {
    if (qEnvironmentVariableIsEmpty("VEXO_TEXT_FONT_HIDDEN")) {
        const QString folder = QFileInfo(TextLayerFont::FilePath()).absolutePath();
        ASSERT_FALSE(TextLayerFont::FilePath().isEmpty());
        // Hiding the folder takes a private mount namespace (root, or a
        // kernel that lets users make one).
        QProcess probe;
        probe.start("unshare", {"--mount", "true"});
        if (!probe.waitForFinished(10000) || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0)
            GTEST_SKIP() << "unshare --mount is not available here";
        QTemporaryDir empty;
        QProcess run;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("VEXO_TEXT_FONT_HIDDEN", "1");
        run.setProcessEnvironment(environment);
        run.setProcessChannelMode(QProcess::ForwardedChannels);
        run.start("unshare", {"--mount", "sh", "-c", "mount --bind \"$0\" \"$1\" && exec \"$2\" \"$3\"", empty.path(),
                              folder, QCoreApplication::applicationFilePath(),
                              "--gtest_filter=TextLayer.WithoutItsFontBothWritersLeaveTheLayerOutAndSaySo"});
        ASSERT_TRUE(run.waitForFinished(120000));
        EXPECT_EQ(run.exitCode(), 0) << "the run with the font hidden failed (or unshare cannot hide it)";
        return;
    }
    ASSERT_TRUE(TextLayerFont::FilePath().isEmpty());
    const QString page = pages[0].path;
    const QString note = QStringLiteral("未找到文字层字体 ") + TextLayerFont::FileName();

    ASSERT_EQ(writer.Images2PDF(page, page + ".pdf", true), 1);
    EXPECT_EQ(writer.TextLayerLeftOut(), note);
    // No text, so no font: pdffonts prints its two heading lines only.
    EXPECT_EQ(RunTool(QStringLiteral("pdffonts"), {page + ".pdf"}).out.count('\n'), 2);

    ASSERT_EQ(writer.Images2OFD(page, page + ".ofd", true), 1);
    EXPECT_EQ(writer.TextLayerLeftOut(), note);
    const QStringList entries =
        RunTool(QStringLiteral("unzip"), {QStringLiteral("-Z1"), page + ".ofd"}).out.split('\n', Qt::SkipEmptyParts);
    EXPECT_FALSE(entries.contains("Doc_0/Res/" + TextLayerFont::FileName())) << entries.join(' ').toStdString();
    const QString content =
        RunTool(QStringLiteral("unzip"), {QStringLiteral("-p"), page + ".ofd", "Doc_0/Pages/Page_0/Content.xml"}).out;
    EXPECT_FALSE(content.contains("TextObject")) << content.toStdString();
    const QString publicRes = RunTool(QStringLiteral("unzip"), {QStringLiteral("-p"), page + ".ofd", "Doc_0/PublicRes.xml"}).out;
    EXPECT_FALSE(publicRes.contains("Font")) << publicRes.toStdString();

    // A call that needs no text layer has nothing to say.
    ASSERT_EQ(writer.Images2PDF(page, page + ".pdf", false), 1);
    EXPECT_TRUE(writer.TextLayerLeftOut().isEmpty());
}

}  // namespace
