/*
 * Draws QR codes with the qrencode tool, pastes them on one page with OpenCV and checks the text
 * read back: several codes come joined by "|", and a picture without a code gives "0".
 */
#include <gtest/gtest.h>

#include <QSet>
#include <QTemporaryDir>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "BarcodeReader.h"
#include "TempDir.h"

namespace {

/* A QR code of the text, drawn by qrencode. */
cv::Mat QrCode(const QTemporaryDir& dir, const std::string& text) {
    const std::string path = dir.filePath(QString::fromStdString(text) + ".png").toStdString();
    int status = -1;
    vexo_test::RunCommand("qrencode -s 6 -m 4 -o '" + path + "' '" + text + "'", &status);
    EXPECT_EQ(status, 0);
    cv::Mat code = cv::imread(path, cv::IMREAD_COLOR);
    EXPECT_FALSE(code.empty());
    return code;
}

TEST(AppBarcodeReader, ReadsEveryCodeOnThePage) {
    QTemporaryDir dir;
    cv::Mat first = QrCode(dir, "123"), second = QrCode(dir, "ABC");
    // The white page leaves 50 pixels around the codes and 100 between them: the second starts at
    // 50 + first.cols + 100.
    cv::Mat page(std::max(first.rows, second.rows) + 100, first.cols + second.cols + 200, CV_8UC3,
                 cv::Scalar(255, 255, 255));
    first.copyTo(page(cv::Rect(50, 50, first.cols, first.rows)));
    second.copyTo(page(cv::Rect(150 + first.cols, 50, second.cols, second.rows)));
    const QString path = dir.filePath("page.png");
    ASSERT_TRUE(cv::imwrite(path.toStdString(), page));

    // The codes may come in either order, so the parts are compared as a set.
    const QStringList found = ReadBarcodeText(path).split('|');
    EXPECT_EQ(QSet<QString>(found.begin(), found.end()), (QSet<QString>{"123", "ABC"}));
}

TEST(AppBarcodeReader, NoCodeOrNoPictureGivesZero) {
    QTemporaryDir dir;
    const QString blank = dir.filePath("blank.jpg");
    ASSERT_TRUE(cv::imwrite(blank.toStdString(), cv::Mat(200, 300, CV_8UC3, cv::Scalar(250, 250, 250))));
    EXPECT_EQ(ReadBarcodeText(blank), "0");
    // A missing file and one that does not decode give the same "0" as a blank picture, not an
    // empty text.
    EXPECT_EQ(ReadBarcodeText(dir.filePath("missing.png")), "0");
    const QString junk = dir.filePath("junk.png");
    vexo_test::WriteFile(junk.toStdString(), "not a picture");
    EXPECT_EQ(ReadBarcodeText(junk), "0");
}

}  // namespace
