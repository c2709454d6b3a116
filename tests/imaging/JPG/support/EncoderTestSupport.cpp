/*
 * Produces test pages, encodes them through the codec and takes the resulting streams apart. A
 * page can be rearranged by ToLayout before Encode, and the stream can then go to TurboDecode for
 * a pixel comparison or to the segment parser for its header. DataOffset builds on that parser to
 * find where coded data begins. Bits and Code both return '0'/'1' strings, so written bits can be
 * compared directly with expected Huffman codes.
 */
#include "EncoderTestSupport.h"

#include <cstring>

#include <opencv2/imgproc.hpp>
#include <turbojpeg.h>

#include "core/ImvaMemory.h"
#include "JPG/JPGEncoder.h"

namespace encoder_test {

cv::Mat Page(int width, int height, int channels, uint64_t seed) {
    cv::RNG rng(seed);
    cv::Mat noise(height, width, CV_8UC3);
    // The upper bound of a uniform fill is exclusive, so 256 gives samples 0..255.
    rng.fill(noise, cv::RNG::UNIFORM, cv::Scalar::all(0), cv::Scalar::all(256));
    cv::GaussianBlur(noise, noise, cv::Size(0, 0), 2.0);
    cv::Mat page(height, width, CV_8UC3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const cv::Vec3b n = noise.at<cv::Vec3b>(y, x);
            // Subtracting 128 centres the noise around zero, and saturate_cast clips sums that
            // leave the byte range. Red rises to the right, green rises downwards and blue falls
            // to the right.
            page.at<cv::Vec3b>(y, x) = cv::Vec3b(cv::saturate_cast<uint8_t>(x * 200 / width + (n[0] - 128)),
                                                 cv::saturate_cast<uint8_t>(y * 180 / height + 40 + (n[1] - 128)),
                                                 cv::saturate_cast<uint8_t>(220 - x * 100 / width + (n[2] - 128)));
        }
    cv::rectangle(page, cv::Rect(width / 5, height / 4, width / 3, height / 5), cv::Scalar(250, 250, 240), cv::FILLED);
    cv::line(page, cv::Point(0, height - 1), cv::Point(width - 1, 0), cv::Scalar(20, 30, 200), 2);
    // Text grows with the page: scale 2 at width 800, with a floor of 0.3 for widths of 120 and
    // below.
    const double scale = std::max(0.3, width / 400.0);
    for (int row = 0; row < 3; ++row)
        cv::putText(page, "Quarterly report 2024: totals 1,234.56", cv::Point(width / 10, height / 3 + row * height / 6),
                    cv::FONT_HERSHEY_SIMPLEX, scale, cv::Scalar(10, 10, 10), 1, cv::LINE_AA);
    if (channels == 1) {
        cv::Mat gray;
        cv::cvtColor(page, gray, cv::COLOR_RGB2GRAY);
        return gray;
    }
    return page;
}

cv::Mat ToLayout(const cv::Mat& rgb, int seq, int bytesPerPixel) {
    /* Byte positions of R, G, B for each code (see the channel-sequence table). */
    static const int kPos[6][3] = {{0, 1, 2}, {0, 1, 2}, {0, 1, 2}, {2, 1, 0}, {2, 1, 0}, {1, 2, 3}};
    cv::Mat out(rgb.rows, rgb.cols, bytesPerPixel == 4 ? CV_8UC4 : CV_8UC3, cv::Scalar::all(0x5A));
    for (int y = 0; y < rgb.rows; ++y)
        for (int x = 0; x < rgb.cols; ++x) {
            const uint8_t* s = rgb.ptr<uint8_t>(y) + 3 * x;
            uint8_t* d = out.ptr<uint8_t>(y) + bytesPerPixel * x;
            // seq indexes the table unchecked and must be 0..5. Code 5 writes bytes 1..3, so it
            // needs 4 bytes per pixel; its filler is byte 0, while the other codes leave byte 3.
            for (int c = 0; c < 3; ++c) d[kPos[seq][c]] = s[c];
        }
    return out;
}

Encoded Encode(const cv::Mat& image, long sampling, long quality, long channelSeq, long xRes, long yRes) {
    Encoded result;
    imva::JFIFINFO info{};
    imva::jpgResetJpeg(&info);
    result.rc = imva::jpgEncoderEncodeImage(&info, image.data, sampling, quality, long(image.elemSize()) * 8,
                                            channelSeq, image.cols, image.rows, long(image.step), xRes, yRes);
    // The stream is copied out of the record before the reset below, and stays empty unless the
    // encoder returned 1.
    if (result.rc == 1) result.stream.assign(info.pJFIF, info.pJFIF + info.nJFIFSize);
    imva::jpgResetJpeg(&info);
    return result;
}

bool TurboDecode(const std::vector<uint8_t>& stream, int pixelFormat, cv::Mat* out, std::string* error) {
    tjhandle handle = tjInitDecompress();
    int width = 0, height = 0, subsamp = 0, colorspace = 0;
    bool ok = tjDecompressHeader3(handle, stream.data(), stream.size(), &width, &height, &subsamp, &colorspace) == 0;
    if (ok) {
        out->create(height, width, CV_8UC(tjPixelSize[pixelFormat]));
        ok = tjDecompress2(handle, stream.data(), stream.size(), out->data, width, int(out->step), height,
                           pixelFormat, TJFLAG_STOPONWARNING | TJFLAG_ACCURATEDCT) == 0;
    }
    // The message is fetched while the handle still exists.
    if (!ok && error) *error = tjGetErrorStr2(handle);
    tjDestroy(handle);
    return ok;
}

double Psnr(const cv::Mat& a, const cv::Mat& b) { return cv::PSNR(a, b); }

std::vector<Segment> HeaderSegments(const std::vector<uint8_t>& s) {
    std::vector<Segment> segments;
    // Parsing starts behind the two SOI bytes, which are assumed rather than checked.
    size_t pos = 2;
    segments.push_back({0xD8, 0, {}});
    while (pos + 4 <= s.size() && s[pos] == 0xFF) {
        const uint8_t marker = s[pos + 1];
        // The length field counts its own two bytes but not the marker. An APP0 at offset 2 with
        // length 16 has 14 body bytes at 6..19, and the next marker is at 20.
        const size_t length = size_t(s[pos + 2]) << 8 | s[pos + 3];
        // A segment running past the end of the stream is dropped and ends the list.
        if (pos + 2 + length > s.size()) break;
        segments.push_back({marker, pos, std::vector<uint8_t>(s.begin() + long(pos) + 4, s.begin() + long(pos + 2 + length))});
        pos += 2 + length;
        // Entropy-coded data follows SOS and has no length field, so the walk cannot continue.
        if (marker == 0xDA) break;
    }
    return segments;
}

size_t DataOffset(const std::vector<uint8_t>& s) {
    const std::vector<Segment> segments = HeaderSegments(s);
    // The last segment is SOS only if the header is complete. An SOS at 607 with 10 body bytes
    // puts the data at 621.
    const Segment& sos = segments.back();
    return sos.offset + 4 + sos.body.size();
}

std::string Bits(const uint8_t* data, uint32_t fromPos, int fromBit, uint32_t pos, int bitPos) {
    std::string bits;
    // Positions become absolute bit numbers, most significant bit first: byte 2, bit 3 is number
    // 19, read with a shift of 4. The end is exclusive, and 64 bits keep the multiplication by 8
    // from overflowing.
    for (uint64_t i = uint64_t(fromPos) * 8 + fromBit; i < uint64_t(pos) * 8 + bitPos; ++i)
        bits += (data[i / 8] >> (7 - i % 8)) & 1 ? '1' : '0';
    return bits;
}

std::string Code(const imva::JPGHuffTb& table, int symbol) {
    const int index = table.bySymbolIndex[symbol];
    std::string bits;
    // Counting down from the code length keeps leading zeros: code 1 of length 3 gives "001". A
    // length of 0 gives an empty string.
    for (int b = table.byLengths[index] - 1; b >= 0; --b) bits += (table.wCodes[index] >> b) & 1 ? '1' : '0';
    return bits;
}

// Only resets the record; the encoder setup is left to the test.
Record::Record() { imva::jpgResetJpeg(&info); }
Record::~Record() { imva::jpgResetJpeg(&info); }

}  // namespace encoder_test
