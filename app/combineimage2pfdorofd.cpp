/* The recognition call of the document writer and its picture conversions. */
#include "combineimage2pfdorofd.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFileInfo>
#include <memory>
#include <mutex>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "OcrLite.h"
#include "OnnxNet.h"
#include "TextLayerFont.h"

namespace {

// Serves twice: as the size of OpenCV's process-wide pool, and through OcrLite::setNumThread as
// the upper limit on text lines read at once.
constexpr int numThread = 4;
constexpr int flagGpu = -1;
// White pixels added on each side of the page before detection; detectImage takes them off the box
// corners again.
constexpr int padding = 50;
// Limit for the page's longer side before padding. A 2048 by 1000 page is scaled towards 1024 + 2
// x 50 = 1124, while one of 800 by 600 keeps its size.
constexpr int maxSideLen = 1024;
constexpr float boxScoreThresh = 0.6f;
constexpr float boxThresh = 0.3f;
constexpr float unClipRatio = 2.0f;
constexpr bool doAngle = true;
constexpr bool mostAngle = true;

OcrResult EmptyResult() { return OcrResult{0, {}, cv::Mat(), 0, std::string()}; }

/* The engine with the models of modelsDir, or null when they cannot be
 * loaded. One engine per models folder is kept for the process (loading
 * the networks is a good part of a page's time, and the results do not
 * depend on it); callers hold guard while they use it. */
std::mutex guard;
// The caller must already hold guard, and must keep it while using the returned pointer, because a
// later call with another folder destroys the engine. A failed load is not remembered, so the next
// call tries again.
OcrLite* Engine(const QString& modelsDir) {
    static QString loadedDir;
    static std::unique_ptr<OcrLite> engine;
    if (!engine || loadedDir != modelsDir) {
        // Dropping the old engine first keeps two sets of networks from being in memory together,
        // and makes a failed load leave null, not the engine of another folder.
        engine.reset();
        const std::string dir = QFile::encodeName(modelsDir).toStdString();
        auto ocr = std::make_unique<OcrLite>();
        ocr->setNumThread(numThread);
        ocr->setGpuIndex(flagGpu);
        if (!ocr->initModels(dir + "/dbnet_op", dir + "/angle_op", dir + "/crnn_lite_op", dir + "/keys.txt"))
            return nullptr;
        // The engine and its folder are stored only after all the models have loaded, so the two
        // always describe the same successful load.
        engine = std::move(ocr);
        loadedDir = modelsDir;
    }
    return engine.get();
}

QString ModelsDir() { return QCoreApplication::applicationDirPath() + QStringLiteral("/models"); }

}  // namespace

void CombineImage2PFDOrOFD::SetUpRecognitionThreads() { setInferenceThreads(numThread); }

bool CombineImage2PFDOrOFD::TextLayerReady() {
    textLayerLeftOut.clear();
    const QString modelsDir = ModelsDir();
    // The cheap checks come first; the models are loaded only when the font and the folder exist.
    // A successful load stays in Engine's cache, so the recognition that follows does not pay for
    // it again.
    if (TextLayerFont::FilePath().isEmpty() || TextLayerFont::Family().isEmpty()) {
        textLayerLeftOut = QStringLiteral("未找到文字层字体 %1").arg(TextLayerFont::FileName());
    } else if (!QFileInfo(modelsDir).isDir()) {
        textLayerLeftOut = QStringLiteral("未找到文字识别模型（%1）").arg(modelsDir);
    } else {
        const std::lock_guard<std::mutex> lock(guard);
        if (!Engine(modelsDir)) textLayerLeftOut = QStringLiteral("文字识别模型无法加载（%1）").arg(modelsDir);
    }
    if (textLayerLeftOut.isEmpty()) return true;
    qWarning().noquote() << "text layer left out:" << textLayerLeftOut;
    return false;
}

OcrResult CombineImage2PFDOrOFD::OcrImage(const QImage& image) {
    const QString modelsDir = ModelsDir();
    if (!QFileInfo(modelsDir).isDir()) return EmptyResult();
    // Grey, one-bit and palette pictures are recognised in 24-bit RGB.
    QImage picture = image;
    // These four formats give QImageToMat three or four channels. Indexed pictures must be
    // converted too, since they would come out with one channel and be refused below.
    switch (picture.format()) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
    case QImage::Format_RGB888:
        break;
    default:
        picture = picture.convertToFormat(QImage::Format_RGB888);
    }
    // For the 32-bit formats mat only points into picture's pixels, so picture has to stay alive
    // and unchanged until detect returns.
    const cv::Mat mat = QImageToMat(picture);
    if (mat.empty() || mat.channels() < 3) return EmptyResult();
    // Held through detect as well as the lookup, so pages from several threads are recognised one
    // after another.
    const std::lock_guard<std::mutex> lock(guard);
    OcrLite* engine = Engine(modelsDir);
    if (!engine) return EmptyResult();
    return engine->detect(mat, padding, maxSideLen, boxScoreThresh, boxThresh, unClipRatio, doAngle, mostAngle);
}

OcrResult CombineImage2PFDOrOFD::OcrImage(const QString& filePath) {
    if (!QFileInfo::exists(filePath)) return EmptyResult();
    const cv::Mat bgr = cv::imread(QFile::encodeName(filePath).toStdString(), cv::IMREAD_COLOR);
    if (bgr.empty()) return EmptyResult();
    // The picture arrives here as RGB888 and QImageToMat swaps it back to BGR, so both overloads
    // hand detect the same channel order.
    return OcrImage(Mat2QImage(bgr));
}

cv::Mat CombineImage2PFDOrOFD::QImageToMat(const QImage& image) {
    // constBits does not detach the picture from its shared data. The cast only satisfies
    // cv::Mat's constructor; writing through the result would change every QImage sharing these
    // pixels.
    void* bits = const_cast<uchar*>(image.constBits());
    const size_t step = size_t(image.bytesPerLine());
    switch (image.format()) {
    case QImage::Format_Indexed8:
        return cv::Mat(image.height(), image.width(), CV_8UC1, bits, step);
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
        return cv::Mat(image.height(), image.width(), CV_8UC4, bits, step);
    case QImage::Format_RGB888: {
        cv::Mat bgr;
        cv::cvtColor(cv::Mat(image.height(), image.width(), CV_8UC3, bits, step), bgr, cv::COLOR_RGB2BGR);
        return bgr;
    }
    default:
        return cv::Mat();
    }
}

QImage CombineImage2PFDOrOFD::Mat2QImage(const cv::Mat& mat) {
    if (mat.type() == CV_8UC1) {
        QImage image(mat.cols, mat.rows, QImage::Format_Indexed8);
        QVector<QRgb> palette(256);
        for (int i = 0; i < 256; ++i) palette[i] = qRgb(i, i, i);
        image.setColorTable(palette);
        // Copied row by row because QImage aligns its rows to 4 bytes: a picture 5 pixels wide has
        // 8 bytes per row, which a single block copy would misplace.
        for (int row = 0; row < mat.rows; ++row) memcpy(image.scanLine(row), mat.ptr(row), size_t(mat.cols));
        return image;
    }
    // The temporary QImage borrows mat's memory; rgbSwapped returns a picture with its own pixels,
    // so the result may outlive mat.
    if (mat.type() == CV_8UC3)
        return QImage(mat.data, mat.cols, mat.rows, int(mat.step), QImage::Format_RGB888).rgbSwapped();
    if (mat.type() == CV_8UC4)
        return QImage(mat.data, mat.cols, mat.rows, int(mat.step), QImage::Format_ARGB32).copy();
    return QImage();
}
