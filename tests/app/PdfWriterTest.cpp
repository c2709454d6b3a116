// The PDF writer checked with qpdf and poppler: page sizes at the pictures'
// physical size, the pictures as they were, the result codes, and the
// recognised text as an invisible, extractable layer in an embedded font.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "DocumentCheck.h"
#include "GuiTest.h"
#include "TempDir.h"
#include "PageScore.h"
#include "combineimage2pfdorofd.h"

namespace {

using vexo_app_test::RunTool;
using vexo_app_test::WritePicture;

class PdfWriter : public testing::Test {
protected:
    QString file(const QString& name) const { return dir.filePath(name); }
    QString PdfInfo(const QString& pdf) {
        return RunTool(QStringLiteral("pdfinfo"), {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                                   QStringLiteral("9"), pdf})
            .out;
    }
    QTemporaryDir dir;
    CombineImage2PFDOrOFD writer;
};

TEST_F(PdfWriter, PagesHaveThePicturesPhysicalSize) {
    // 600 x 400 at 11811 dots per metre (300 dpi): 50.8 x 33.9 mm = 144 x 96 points.
    const QImage small = WritePicture(file("small.png"), 600, 400, 11811);
    // A 200 dpi A4 scan: an A4 page.
    const QImage a4 = WritePicture(file("a4.jpg"), 1654, 2339, 7874);
    const QString pdf = file("out.pdf");
    ASSERT_EQ(writer.Images2PDF(file("small.png") + "|" + file("a4.jpg"), pdf, false), 1);

    EXPECT_EQ(RunTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), pdf}).exitCode, 0);
    const QString info = PdfInfo(pdf);
    EXPECT_TRUE(info.contains(QLatin1String("Pages:           2"))) << info.toStdString();
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Page +1 size: +144 x 96 pts"))))
        << info.toStdString();
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Page +2 size: +595 x 842 pts \\(A4\\)"))))
        << info.toStdString();

    // Rendered at the pictures' resolution, each page is its picture.
    const QImage page1 = vexo_app_test::RenderPdfPage(pdf, 1, small.size());
    ASSERT_EQ(page1.size(), small.size());
    EXPECT_LT(vexo_app_test::MeanDifference(page1, small), 0.5);
    const QImage page2 = vexo_app_test::RenderPdfPage(pdf, 2, a4.size());
    EXPECT_LT(vexo_app_test::MeanDifference(page2, QImage(file("a4.jpg"))), 3.0);
}

TEST_F(PdfWriter, ResultCodesAndNothingWrittenOnFailure) {
    WritePicture(file("a.png"), 60, 40, 3780);
    WritePicture(file("b.JPG"), 60, 40, 3780);
    WritePicture(file("c.Tiff"), 60, 40, 3780);
    WritePicture(file("d.gif.png"), 60, 40, 3780);
    QFile::copy(file("a.png"), file("e.gif"));
    vexo_test::WriteFile(file("broken.png").toStdString(), "not a picture");
    vexo_test::WriteFile(file("kept.pdf").toStdString(), "earlier document");

    struct Case {
        QString images;
        int result;
    };
    const Case cases[] = {
        {file("a.png") + "|" + file("missing.png"), -2},
        {file("a.png") + "|" + file("e.gif"), -3},
        {file("a.png") + "|", -2},  // an empty part names no file
        {file("a.png") + "|" + file("broken.png"), 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(writer.Images2PDF(c.images, file("kept.pdf"), false), c.result) << c.images.toStdString();
        QFile kept(file("kept.pdf"));
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), QByteArray("earlier document"));
    }
    EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("*.pdf")}, QDir::Files).size(), 1);

    // Any case of the extensions; an output folder whose parent exists is made.
    EXPECT_EQ(writer.Images2PDF(file("b.JPG") + "|" + file("c.Tiff") + "|" + file("d.gif.png"),
                                file("new/out.pdf"), false),
              1);
    EXPECT_TRUE(QFile::exists(file("new/out.pdf")));
    EXPECT_EQ(writer.Images2PDF(file("a.png"), file("no/such/out.pdf"), false), -1);
    // The output folder is a file: the document cannot be created.
    EXPECT_EQ(writer.Images2PDF(file("a.png"), file("a.png/out.pdf"), false), -1);
    EXPECT_EQ(writer.Images2PDF(file("a.png"), file("kept.pdf"), false), 1);
}

TEST_F(PdfWriter, DoubleLayerHidesTheRecognisedTextUnderThePicture) {
    ASSERT_TRUE(vexo_app_test::MakeOcrPages(dir.path()));
    const QString page = file("clean.png"), blank = file("blank.png");
    const QString pdf = file("double.pdf");
    ASSERT_EQ(writer.Images2PDF(page + "|" + blank, pdf, true), 1);
    EXPECT_EQ(RunTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), pdf}).exitCode, 0);

    // The font is embedded, and the text comes back out in reading order.
    const QString fonts = RunTool(QStringLiteral("pdffonts"), {pdf}).out;
    const QStringList fontLines = fonts.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_GE(fontLines.size(), 3) << fonts.toStdString();
    EXPECT_TRUE(fontLines[2].contains(QLatin1String("DroidSansFallback"))) << fonts.toStdString();
    EXPECT_TRUE(fontLines[2].contains(QRegularExpression(QStringLiteral("CID TrueType.*yes\\s+\\S+\\s+yes"))))
        << fonts.toStdString();  // embedded, with a Unicode map
    std::printf("PDF of %lld bytes\n", QFileInfo(pdf).size());
    const std::string truth = vexo_ocr_pages::Join(vexo_ocr_pages::ReadLines(file("truth.txt").toStdString()));
    const QString text = RunTool(QStringLiteral("pdftotext"),
                                 {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"),
                                  QStringLiteral("-layout"), pdf, QStringLiteral("-")})
                             .out;
    EXPECT_LT(vexo_ocr_pages::CharErrorRate(truth, text.toStdString()), 0.01) << text.toStdString();
    // The blank page has no text.
    const QString blankText = RunTool(QStringLiteral("pdftotext"),
                                      {QStringLiteral("-f"), QStringLiteral("2"), QStringLiteral("-l"),
                                       QStringLiteral("2"), pdf, QStringLiteral("-")})
                                  .out;
    EXPECT_TRUE(blankText.trimmed().isEmpty()) << blankText.toStdString();

    // The page looks like the picture: the text stays hidden.
    const QImage rendered = vexo_app_test::RenderPdfPage(pdf, 1, QImage(page).size());
    EXPECT_LT(vexo_app_test::MeanDifference(rendered, QImage(page)), 1.0);
}

TEST(PictureConversion, MatrixAndPictureRoundTrips) {
    // 1 channel -> indexed grey -> 1 channel with the same bytes.
    cv::Mat grey(3, 5, CV_8UC1);
    for (int i = 0; i < 15; ++i) grey.data[i] = uchar(i * 17);
    const QImage indexed = CombineImage2PFDOrOFD::Mat2QImage(grey);
    ASSERT_EQ(indexed.format(), QImage::Format_Indexed8);
    EXPECT_EQ(indexed.color(200), qRgb(200, 200, 200));
    const cv::Mat back = CombineImage2PFDOrOFD::QImageToMat(indexed);
    ASSERT_EQ(back.type(), CV_8UC1);
    EXPECT_EQ(cv::norm(back, grey, cv::NORM_INF), 0.0);

    // BGR -> RGB888 -> a BGR copy, the picture untouched.
    cv::Mat bgr(2, 2, CV_8UC3, cv::Scalar(10, 20, 30));
    QImage rgb = CombineImage2PFDOrOFD::Mat2QImage(bgr);
    ASSERT_EQ(rgb.format(), QImage::Format_RGB888);
    EXPECT_EQ(rgb.pixel(0, 0), qRgb(30, 20, 10));
    const cv::Mat copy = CombineImage2PFDOrOFD::QImageToMat(rgb);
    EXPECT_EQ(copy.at<cv::Vec3b>(1, 1), cv::Vec3b(10, 20, 30));
    EXPECT_EQ(rgb.pixel(0, 0), qRgb(30, 20, 10));
    EXPECT_NE(copy.data, rgb.constBits());

    // ARGB shares the pixels; the fourth byte is the alpha.
    QImage argb(4, 2, QImage::Format_ARGB32);
    argb.fill(qRgba(1, 2, 3, 77));
    const cv::Mat four = CombineImage2PFDOrOFD::QImageToMat(argb);
    ASSERT_EQ(four.type(), CV_8UC4);
    EXPECT_EQ(four.data, argb.constBits());
    EXPECT_EQ(four.at<cv::Vec4b>(1, 3), cv::Vec4b(3, 2, 1, 77));
    EXPECT_EQ(CombineImage2PFDOrOFD::Mat2QImage(four).pixel(3, 1), qRgba(1, 2, 3, 77));

    EXPECT_TRUE(CombineImage2PFDOrOFD::QImageToMat(QImage(4, 4, QImage::Format_Grayscale8)).empty());
    EXPECT_TRUE(CombineImage2PFDOrOFD::QImageToMat(QImage(4, 4, QImage::Format_Mono)).empty());
    EXPECT_TRUE(CombineImage2PFDOrOFD::Mat2QImage(cv::Mat(2, 2, CV_16UC1)).isNull());
}

TEST(RecognitionCall, FilesThatCannotBeReadGiveAnEmptyResult) {
    CombineImage2PFDOrOFD writer;
    EXPECT_TRUE(writer.OcrImage(QStringLiteral("/nonexistent/page.png")).textBlocks.empty());
    QTemporaryDir dir;
    vexo_test::WriteFile(dir.filePath("bad.png").toStdString(), "xx");
    const OcrResult result = writer.OcrImage(dir.filePath("bad.png"));
    EXPECT_TRUE(result.textBlocks.empty());
    EXPECT_TRUE(result.strRes.empty());
    EXPECT_EQ(result.detectTime, 0.0);
}

}  // namespace
