#include "Scene.h"

#include <algorithm>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

namespace vexo_camera_emu {

namespace {

const cv::Scalar kDesk(38, 44, 52);
const cv::Scalar kPaper(236, 240, 242);
const cv::Scalar kInk(40, 36, 34);

unsigned char Clamp(double v) { return static_cast<unsigned char>(std::min(255.0, std::max(0.0, v + 0.5))); }

}  // namespace

cv::Size SheetSize(cv::Size frame) {
    const int height = frame.height * 6 / 10;
    return cv::Size(height * 1000 / 1414, height);
}

cv::Mat DrawSheet(cv::Size sheet, const std::string& barcode) {
    cv::Mat face(sheet, CV_8UC3, kPaper);
    const int w = sheet.width, h = sheet.height;
    const int margin = std::max(2, w / 12);
    cv::rectangle(face, cv::Rect(margin, margin, w - 2 * margin, h / 14), kInk, cv::FILLED);
    cv::rectangle(face, cv::Rect(margin, margin + h / 10, w / 8, w / 8), kInk, cv::FILLED);
    const int line = std::max(2, h / 60);
    cv::RNG rng(12345);
    for (int y = margin + h / 10 + w / 8 + 2 * line; y < h * 7 / 10; y += 2 * line) {
        for (int x = margin; x < w - margin;) {
            const int word = std::max(3, static_cast<int>(rng.uniform(w / 30, w / 8)));
            if (x + word > w - margin) break;
            cv::rectangle(face, cv::Rect(x, y, word, line), kInk, cv::FILLED);
            x += word + std::max(2, w / 60);
        }
    }
    if (!barcode.empty()) {
        cv::Mat code = cv::imread(barcode, cv::IMREAD_COLOR);
        if (!code.empty()) {
            const int side = std::min(w, h) * 2 / 5;
            cv::resize(code, code, cv::Size(side, side), 0, 0, cv::INTER_NEAREST);
            code.copyTo(face(cv::Rect(w - margin - side, h - margin - side, side, side)));
        }
    }
    return face;
}

cv::Mat RenderScene(cv::Size frame, const SceneSpec& scene) {
    cv::Mat image(frame, CV_8UC3, kDesk);
    if (!scene.sheet) return image;
    const cv::Size sheet = SheetSize(frame);
    const cv::Mat face = DrawSheet(sheet, scene.barcode);
    cv::Mat m = cv::getRotationMatrix2D(cv::Point2f(sheet.width / 2.f, sheet.height / 2.f), scene.angle, 1.0);
    m.at<double>(0, 2) += (frame.width - sheet.width) / 2.0;
    m.at<double>(1, 2) += (frame.height - sheet.height) / 2.0;
    cv::warpAffine(face, image, m, frame, cv::INTER_LINEAR, cv::BORDER_TRANSPARENT);
    return image;
}

std::vector<unsigned char> BgrToYuyv(const cv::Mat& bgr) {
    std::vector<unsigned char> out(static_cast<size_t>(bgr.cols) * bgr.rows * 2);
    size_t o = 0;
    for (int y = 0; y < bgr.rows; ++y) {
        const cv::Vec3b* row = bgr.ptr<cv::Vec3b>(y);
        for (int x = 0; x + 1 < bgr.cols; x += 2) {
            double yy[2], u = 0, v = 0;
            for (int k = 0; k < 2; ++k) {
                const double b = row[x + k][0], g = row[x + k][1], r = row[x + k][2];
                yy[k] = 0.299 * r + 0.587 * g + 0.114 * b;
                u += (b - yy[k]) / 1.732446 / 2;
                v += (r - yy[k]) / 1.370705 / 2;
            }
            out[o++] = Clamp(yy[0]);
            out[o++] = Clamp(u + 128);
            out[o++] = Clamp(yy[1]);
            out[o++] = Clamp(v + 128);
        }
    }
    return out;
}

std::vector<unsigned char> EncodeJpeg(const cv::Mat& bgr, bool gray) {
    cv::Mat source = bgr;
    if (gray) cv::cvtColor(bgr, source, cv::COLOR_BGR2GRAY);
    std::vector<unsigned char> out;
    cv::imencode(".jpg", source, out, {cv::IMWRITE_JPEG_QUALITY, 85});
    return out;
}

}  // namespace vexo_camera_emu
