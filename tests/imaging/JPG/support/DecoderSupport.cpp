/*
 * Builds deterministic test images and passes them through reference codecs and the codec under
 * test. Images are 8-bit matrices, RGB or gray, and JPEG streams travel as byte vectors, so the
 * output of either encoder can go to either decoder. The two difference functions then compare the
 * decoded results. Reference failures throw, whereas DecodeOwn reports its outcome in status
 * fields so that a test can examine it.
 */
#include "DecoderSupport.h"

#include <turbojpeg.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include <opencv2/imgproc.hpp>

#include "JPG/JPGDecoder.h"
#include "JPG/JPGJfif.h"
#include "JPG/JPGReader.h"
#include "PnmFile.h"

namespace jpgtest {

cv::Mat MakePhotoLike(int width, int height, bool colour, int seed) {
    // Equal seeds repeat the image exactly. The added 1 keeps seed 0 from producing a zero
    // generator state.
    cv::RNG rng(static_cast<uint64_t>(seed) * 7919 + 1);
    cv::Mat acc(height, width, CV_32FC3, cv::Scalar::all(0));
    for (double sigma : {1.0, 4.0, 16.0}) {
        cv::Mat noise(height, width, CV_32FC3);
        rng.fill(noise, cv::RNG::NORMAL, 0.0, 60.0);
        cv::GaussianBlur(noise, noise, cv::Size(), sigma);
        // Blurring flattens noise, so wider blurs get more weight: 0.75, 1.5 and 4.5 for sigma 1,
        // 4 and 16. Without this the coarse structure would almost vanish.
        acc += noise * (sigma / 4.0 + 0.5);
    }
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            cv::Vec3f& p = acc.at<cv::Vec3f>(y, x);
            p[0] += 128.0f * x / width + 40;
            p[1] += 128.0f * y / height + 40;
            p[2] += 64.0f * (x + y) / (width + height) + 70;
        }
    cv::Mat img;
    // The sums may leave 0..255; the conversion to 8 bits clips them instead of wrapping.
    acc.convertTo(img, CV_8UC3);
    cv::rectangle(img, cv::Point(width / 8, height / 8), cv::Point(width / 3, height / 3),
                  cv::Scalar(250, 20, 30), cv::FILLED);
    cv::line(img, cv::Point(0, height / 2), cv::Point(width - 1, height / 2 + 3), cv::Scalar(0, 0, 255), 2);
    for (int i = 0; i < 4; ++i)
        cv::putText(img, "Ab1 Text", cv::Point(width / 10, height / 2 + 20 + i * 24),
                    cv::FONT_HERSHEY_SIMPLEX, 0.6, cv::Scalar(10, 10, 10), 1);
    if (!colour) cv::cvtColor(img, img, cv::COLOR_RGB2GRAY);
    return img;
}

cv::Mat MakeSynthetic(int width, int height, bool colour) {
    static const cv::Vec3b kBars[] = {{255, 0, 0},   {0, 255, 255}, {0, 0, 255},   {255, 255, 0},
                                      {0, 255, 0},   {255, 0, 255}, {255, 255, 255}, {0, 0, 0}};
    cv::Mat img(height, width, CV_8UC3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Integer division splits the height into four bands. At height 100, rows 0-24 hold
            // the bars, 25-49 the 1-pixel checkerboard, 50-74 the 3-pixel one and 75-99 the
            // 8-pixel one.
            const int band = 4 * y / std::max(height, 1);
            cv::Vec3b& p = img.at<cv::Vec3b>(y, x);
            if (band == 0) {
                p = kBars[(8 * x / std::max(width, 1)) & 7];
            } else {
                const int period = band == 1 ? 1 : (band == 2 ? 3 : 8);
                const bool odd = ((x / period) + (y / period)) & 1;
                // The doubled index picks only even entries, giving red, blue, green and white
                // from left to right. Inverting each channel yields the complement, so red
                // alternates with cyan and white with black.
                const cv::Vec3b& a = kBars[2 * (x * 4 / std::max(width, 1))];
                p = odd ? a : cv::Vec3b(255 - a[0], 255 - a[1], 255 - a[2]);
            }
        }
    cv::line(img, cv::Point(0, 0), cv::Point(width - 1, height - 1), cv::Scalar(255, 0, 0), 1);
    cv::line(img, cv::Point(width - 1, 0), cv::Point(0, height - 1), cv::Scalar(0, 0, 255), 1);
    if (!colour) cv::cvtColor(img, img, cv::COLOR_RGB2GRAY);
    return img;
}

Bytes EncodeTurbo(const cv::Mat& image, int subsamp, int quality) {
    tjhandle h = tjInitCompress();
    unsigned char* buf = nullptr;
    unsigned long size = 0;
    const bool colour = image.channels() == 3;
    // One-channel images are encoded as TJSAMP_GRAY, so subsamp matters for colour only.
    const int r = tjCompress2(h, image.data, image.cols, static_cast<int>(image.step), image.rows,
                              colour ? TJPF_RGB : TJPF_GRAY, &buf, &size, colour ? subsamp : TJSAMP_GRAY,
                              quality, 0);
    Bytes out;
    // TurboJPEG owns buf, so the bytes are copied before tjFree. The throw waits until buffer and
    // handle are released.
    if (r == 0) out.assign(buf, buf + size);
    tjFree(buf);
    tjDestroy(h);
    if (r != 0) throw std::runtime_error("tjCompress2 failed");
    return out;
}

Bytes ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

Bytes EncodeCjpeg(const cv::Mat& image, const std::string& args) {
    // mkdtemp overwrites the X characters in place, which is why this is a writable array and not
    // a string literal.
    char dir[] = "/tmp/jpgtestXXXXXX";
    if (!mkdtemp(dir)) throw std::runtime_error("mkdtemp");
    const std::string base = dir;
    const bool colour = image.channels() == 3;
    const std::string in = base + (colour ? "/in.ppm" : "/in.pgm");
    jpgtest::WritePnm(in, image);
    const std::string out = base + "/out.jpg";
    // args goes into the shell command unquoted, so one string can carry several options.
    const std::string cmd = "cjpeg " + args + " -outfile " + out + " " + in;
    if (std::system(cmd.c_str()) != 0) throw std::runtime_error("cjpeg failed: " + cmd);
    Bytes bytes = ReadBytes(out);
    // rmdir removes only an empty directory, so both files must go first.
    unlink(in.c_str());
    unlink(out.c_str());
    rmdir(dir);
    return bytes;
}

cv::Mat DecodeTurbo(const Bytes& jpeg, bool colour, int flags) {
    tjhandle h = tjInitDecompress();
    int w = 0, hgt = 0, ss = 0, cs = 0;
    tjDecompressHeader3(h, jpeg.data(), jpeg.size(), &w, &hgt, &ss, &cs);
    cv::Mat out(hgt, w, colour ? CV_8UC3 : CV_8UC1);
    const int r = tjDecompress2(h, jpeg.data(), jpeg.size(), out.data, w, static_cast<int>(out.step), hgt,
                                colour ? TJPF_RGB : TJPF_GRAY, flags);
    tjDestroy(h);
    if (r != 0) throw std::runtime_error("tjDecompress2 failed");
    return out;
}

OwnDecode DecodeOwn(const Bytes& jpeg, int bytesPerPixel, int channelSeq, int stripLines) {
    OwnDecode result;
    imva::JFIFINFO info;
    // Zeroing comes before the reset so that the reset never sees leftover stack contents.
    memset(&info, 0, sizeof info);
    imva::jpgResetJpeg(&info);
    result.readStatus = imva::jpgReadJFIFInfo(&info, jpeg.data(), static_cast<uint32_t>(jpeg.size()), 0);
    // When the header cannot be read, the image stays empty and decodeStatus stays 0.
    if (result.readStatus >= 1) {
        info.nBufBytesPerPixel = bytesPerPixel;
        info.nBufChannelSeq = channelSeq;
        result.image = cv::Mat(info.nHeight, info.nWidth, CV_8UC(bytesPerPixel), cv::Scalar::all(0));
        const long step = static_cast<long>(result.image.step);
        const int strip = stripLines > 0 ? stripLines : info.nHeight;
        result.decodeStatus = 1;
        // The loop ends at the first status below 1. The last request may exceed the rows left:
        // with height 100 and strips of 16, the call at y = 96 still asks for 16 rows, and the
        // decoder has to stop at the image end.
        for (int y = 0; y < info.nHeight && result.decodeStatus >= 1; y += strip)
            result.decodeStatus = imva::jpgDecodeRows(&info, result.image.ptr(y), step, y, strip);
    }
    imva::jpgResetJpeg(&info);
    return result;
}

int MaxDiff(const cv::Mat& a, const cv::Mat& b) {
    // Mismatched size or type yields 1048576, far above the 255 that 8-bit samples can differ by,
    // so a tolerance check fails.
    if (a.size() != b.size() || a.type() != b.type()) return 1 << 20;
    cv::Mat d;
    cv::absdiff(a, b, d);
    double mx = 0;
    // minMaxLoc searches single-channel data, so the channels are unfolded into one first.
    cv::minMaxLoc(d.reshape(1), nullptr, &mx);
    return static_cast<int>(mx);
}

double MeanDiff(const cv::Mat& a, const cv::Mat& b) {
    cv::Mat d;
    cv::absdiff(a, b, d);
    // Unfolding the channels makes element 0 the mean over all samples; otherwise it would cover
    // the first channel alone.
    return cv::mean(d.reshape(1))[0];
}

}  // namespace jpgtest
