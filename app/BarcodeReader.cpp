#include "BarcodeReader.h"

#include <zbar.h>

#include <QFile>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

QString ReadBarcodeText(const QString& path) {
    const cv::Mat colour = cv::imread(QFile::encodeName(path).toStdString(), cv::IMREAD_COLOR);
    if (colour.empty()) return QStringLiteral("0");
    cv::Mat gray;
    cv::cvtColor(colour, gray, cv::COLOR_BGR2GRAY);

    zbar::ImageScanner scanner;
    scanner.set_config(zbar::ZBAR_NONE, zbar::ZBAR_CFG_ENABLE, 1);
    zbar::Image image(unsigned(gray.cols), unsigned(gray.rows), "Y800", gray.data,
                      static_cast<unsigned long>(gray.total()));
    QString text;
    if (scanner.scan(image) > 0) {
        for (zbar::Image::SymbolIterator s = image.symbol_begin(); s != image.symbol_end(); ++s)
            text += QString::fromStdString(s->get_data()) + "|";
        text.chop(1);
    }
    image.set_data(nullptr, 0);
    return text.isEmpty() ? QStringLiteral("0") : text;
}
