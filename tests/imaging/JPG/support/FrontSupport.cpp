/*
 * Drives the codec's public encode and decode entry points and prepares or inspects streams with
 * external tools. The decoder keeps its state between calls under an image id, so the fixture
 * clears the ids before each test and checks afterwards that none is left in use. Tool helpers
 * write the stream to a temporary directory, run a command on it and read the result back. The
 * last two functions work on the stream bytes directly.
 */
#include "FrontSupport.h"

#include <stdexcept>

#include <opencv2/imgproc.hpp>

#include "core/ImvaMemory.h"
#include "JPG/JPG.h"
#include "JPG/JPGImageIds.h"
#include "PnmFile.h"
#include "TempDir.h"

namespace fronttest {

int IdsInUse() {
    int n = 0;
    // Slot 0 is skipped because id 0 means no image is open yet. An id set in both tables counts
    // once.
    for (int id = 1; id < imva::kJpgImageIds; ++id) n += imva::pnJpegId[id] != 0 || imva::jpegId[id] != nullptr;
    return n;
}

void CleanIds::SetUp() {
    int all = -1;
    imva::ImvaJPGResetJpeg(&all);
}

void CleanIds::TearDown() {
    // The count must come before the reset, which would hide ids the test left open.
    EXPECT_EQ(IdsInUse(), 0) << "image ids left open";
    int all = -1;
    imva::ImvaJPGResetJpeg(&all);
}

Encoded EncodeFront(const cv::Mat& image, long quality, long channelSeq, long compactMode) {
    Encoded e;
    uint8_t* out = nullptr;
    unsigned long size = 0;
    e.result = imva::jpgEncoder(image.data, &out, compactMode, quality, long(image.elemSize()) * 8, channelSeq,
                                image.cols, image.rows, long(image.step), 300, 300, &size, &e.status);
    // The copy depends on a buffer having come back, not on the result code, so tests can inspect
    // both.
    if (out) e.stream.assign(out, out + size);
    imva::FreeMemoryBlock(out);
    return e;
}

Decoded DecodeFront(const Bytes& jpeg, long channelSeq, long stripLines) {
    Decoded d;
    uint8_t id = 0;
    long y = 0;
    std::vector<uint8_t> rows;
    // The id starts at 0 and is passed to each call, which lets later strips continue the same
    // image. The loop ends on an error, a nonzero status or the page end; with stripLines 0 it
    // runs once.
    do {
        uint8_t* out = nullptr;
        d.result = imva::jpgDecoder(&id, jpeg.data(), &out, jpeg.size(), y, stripLines, channelSeq, &d.bits,
                                    &d.width, &d.height, &d.bytesPerLine, &d.xRes, &d.yRes, &d.status);
        if (d.result == 0 && out) {
            // The last strip may be short: height 100 in strips of 16 leaves 4 lines at y = 96.
            const long lines = stripLines > 0 ? std::min(stripLines, d.height - y) : d.height;
            rows.insert(rows.end(), out, out + lines * d.bytesPerLine);
        }
        imva::FreeMemoryBlock(out);
        y += stripLines;
    } while (d.result == 0 && d.status == 0 && stripLines > 0 && y < d.height);
    d.idAfter = id;
    // An image is set only if the collected rows add up to exactly one full page; otherwise it
    // stays empty.
    if (d.result == 0 && long(rows.size()) == d.height * d.bytesPerLine && d.bits > 0) {
        cv::Mat wrapped(int(d.height), int(d.width), CV_8UC(int(d.bits / 8)), rows.data(), size_t(d.bytesPerLine));
        // The wrapper merely points into rows, which is destroyed on return, so the pixels are
        // cloned.
        d.image = wrapped.clone();
    }
    return d;
}

cv::Mat Djpeg(const Bytes& jpeg, bool colour, const std::string& options, const std::string& environment) {
    vexo_test::TempDir dir;
    vexo_test::WriteFile(dir.file("in.jpg"), std::string(jpeg.begin(), jpeg.end()));
    int status = 0;
    // environment precedes the command name, so variable assignments in it apply to this djpeg run
    // alone.
    vexo_test::RunCommand(environment + " djpeg -pnm " + options + " -outfile " + dir.file("out.pnm") + " " + dir.file("in.jpg"), &status);
    if (status != 0) throw std::runtime_error("djpeg failed");
    return jpgtest::ReadPnm(dir.file("out.pnm"), colour);
}

std::string ExiftoolTag(const Bytes& jpeg, const std::string& tag) {
    vexo_test::TempDir dir;
    vexo_test::WriteFile(dir.file("in.jpg"), std::string(jpeg.begin(), jpeg.end()));
    // With -s3 exiftool prints the bare value without a tag name, so an absent tag yields an empty
    // string.
    std::string out = vexo_test::RunCommand("exiftool -s3 -" + tag + " " + dir.file("in.jpg"));
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

Bytes ExiftoolWrite(const Bytes& jpeg, const std::string& args) {
    vexo_test::TempDir dir;
    vexo_test::WriteFile(dir.file("in.jpg"), std::string(jpeg.begin(), jpeg.end()));
    int status = 0;
    // -overwrite_original makes exiftool replace in.jpg without a backup copy, so the result is
    // read from the same path.
    vexo_test::RunCommand("exiftool -q -overwrite_original " + args + " " + dir.file("in.jpg"), &status);
    if (status != 0) throw std::runtime_error("exiftool failed: " + args);
    const std::string bytes = vexo_test::ReadFile(dir.file("in.jpg"));
    return Bytes(bytes.begin(), bytes.end());
}

Bytes WithDensity(Bytes jpeg, int unit, int x, int y) {
    // The fixed offsets hold only when a JFIF APP0 directly follows SOI: unit at 13, then both
    // densities, high byte first. A density of 300 is stored as 1, 44. Byte 17 is the last one
    // written, hence the minimum size of 18.
    if (jpeg.size() < 18 || jpeg[2] != 0xFF || jpeg[3] != 0xE0) throw std::runtime_error("no leading APP0");
    jpeg[13] = uint8_t(unit);
    jpeg[14] = uint8_t(x >> 8), jpeg[15] = uint8_t(x);
    jpeg[16] = uint8_t(y >> 8), jpeg[17] = uint8_t(y);
    return jpeg;
}

std::vector<std::pair<size_t, uint8_t>> HeaderMarkers(const Bytes& jpeg) {
    std::vector<std::pair<size_t, uint8_t>> markers;
    size_t p = 0;
    while (p + 1 < jpeg.size() && jpeg[p] == 0xFF) {
        const uint8_t code = jpeg[p + 1];
        markers.emplace_back(p, code);
        // SOI has no length field, so only its two bytes are skipped.
        if (code == 0xD8) {
            p += 2;
            continue;
        }
        // SOS is listed before the walk stops, as is a marker whose length field is cut off.
        if (code == 0xDA || p + 3 >= jpeg.size()) break;
        p += 2 + ((jpeg[p + 2] << 8) | jpeg[p + 3]);
    }
    return markers;
}

}  // namespace fronttest
