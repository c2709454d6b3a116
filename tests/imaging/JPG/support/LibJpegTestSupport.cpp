/*
 * Prepares a libjpeg for the codec under test and supplies the pictures and checks that judge its
 * output. The fixture resolves a library path, links it into a temporary folder and loads it from
 * there; TearDown releases the coder slots before it unloads. Pictures come from one RGB
 * generator, from which the gray and reordered variants are computed. TurboJPEG encodes and
 * decodes independently, and a small marker walk reads header fields without any codec.
 */
#include "LibJpegTestSupport.h"

#include <dlfcn.h>
#include <stdlib.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>

#include <turbojpeg.h>

#include "core/ImvaDebug.h"
#include "JPG/JPG.h"

namespace ljtest {

std::string SystemLibJpegPath() {
    void* handle = dlopen("libjpeg.so.62", RTLD_NOW | RTLD_LOCAL);
    Dl_info info{};
    std::string path;
    // dladdr reports the file that the symbol was mapped from, and canonical resolves its symbolic
    // links to the real library file.
    if (handle && dladdr(dlsym(handle, "jpeg_std_error"), &info) && info.dli_fname)
        path = std::filesystem::canonical(info.dli_fname).string();
    // dli_fname points into the loader's data for this library, so the path has to be copied
    // before the handle is closed.
    if (handle) dlclose(handle);
    return path;
}

LibraryFolder::LibraryFolder(const std::string& target) {
    std::filesystem::create_symlink(target, path());
}

void LibraryFolder::Load() const {
    // Starting at -1 makes the second check fail if the call returns without setting a status.
    long status = -1;
    EXPECT_EQ(imva::jpgLibJPEGLoadLibrary(path().c_str(), &status), 0);
    EXPECT_EQ(status, 0);
}

void LibJpegFixture::SetUp() {
    // The fault lives in the process environment and would outlast a test, so it is cleared here
    // and again in TearDown.
    SetFault("");
    logDir_ = std::make_unique<vexo_test::TempDir>();
    imva::DebugVarInitilize(7, logDir_->path().c_str());
    imva::jpgReset(nullptr, 1);
    imva::jpgLibJPEGFreeLibrary();
    const std::string target = LibraryTarget();
    // A fatal failure here skips the test body, but GoogleTest still runs TearDown, which
    // therefore does not touch library_.
    ASSERT_FALSE(target.empty());
    library_ = std::make_unique<LibraryFolder>(target);
    library_->Load();
    ASSERT_EQ(imva::jpgImvaIsLibJPEGLoaded(), 1);
}

void LibJpegFixture::TearDown() {
    SetFault("");
    imva::jpgReset(nullptr, 1);
    imva::jpgLibJPEGFreeLibrary();
    imva::DebugVarInitilize(0, "");
}

std::string LibJpegFixture::Log() const { return vexo_test::ReadFile(logDir_->file("DebugLog.Log")); }

void LibJpegFixture::SetFault(const std::string& fault) {
    if (fault.empty())
        unsetenv("FAKE_LIBJPEG_FAULT");
    else
        setenv("FAKE_LIBJPEG_FAULT", fault.c_str(), 1);
}

std::vector<uint8_t> RgbPicture(int width, int height) {
    std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            uint8_t* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
            // Red runs from 0 to 255 across the row: with width 5, x = 2 gives 2 * 255 / 4 = 127.
            // A width of 1 divides by 1 instead of 0.
            p[0] = static_cast<uint8_t>(x * 255 / (width > 1 ? width - 1 : 1));
            p[1] = static_cast<uint8_t>(y * 255 / (height > 1 ? height - 1 : 1));
            // The wave stays within 28 to 228, so the cast to a byte cannot wrap.
            p[2] = static_cast<uint8_t>(128 + 100 * std::sin((x + 2 * y) / 23.0));
        }
    }
    return rgb;
}

std::vector<uint8_t> InLayout(const std::vector<uint8_t>& rgb, int width, int height, int layout, uint8_t pad) {
    static const int kBytes[6] = {1, 3, 4, 3, 4, 4};
    // Each row gives the byte offsets of R, G, B and pad, with -1 for no pad. Layout 4 turns (10,
    // 20, 30) into 30, 20, 10, pad. In row 0 the three channels share one byte, so blue, written
    // last, remains.
    static const int kPos[6][4] = {{0, 0, 0, -1}, {0, 1, 2, -1}, {0, 1, 2, 3},
                                   {2, 1, 0, -1}, {2, 1, 0, 3},  {1, 2, 3, 0}};
    const int bytes = kBytes[layout];
    std::vector<uint8_t> out(static_cast<size_t>(width) * height * bytes);
    for (size_t i = 0; i < static_cast<size_t>(width) * height; ++i) {
        uint8_t* p = &out[i * bytes];
        for (int c = 0; c < 3; ++c) p[kPos[layout][c]] = rgb[i * 3 + c];
        if (kPos[layout][3] >= 0) p[kPos[layout][3]] = pad;
    }
    return out;
}

std::vector<uint8_t> GrayPicture(int width, int height) {
    const std::vector<uint8_t> rgb = RgbPicture(width, height);
    std::vector<uint8_t> gray(static_cast<size_t>(width) * height);
    for (size_t i = 0; i < gray.size(); ++i)
        gray[i] = static_cast<uint8_t>((rgb[3 * i] * 299 + rgb[3 * i + 1] * 587 + rgb[3 * i + 2] * 114) / 1000);
    return gray;
}

std::vector<uint8_t> ReferenceEncode(const std::vector<uint8_t>& pixels, int width, int height, bool gray,
                                     int quality) {
    std::vector<uint8_t> stream;
    tjhandle tj = tjInitCompress();
    unsigned char* out = nullptr;
    unsigned long size = 0;
    if (tj && tjCompress2(tj, pixels.data(), width, width * (gray ? 1 : 3), height, gray ? TJPF_GRAY : TJPF_RGB,
                          &out, &size, gray ? TJSAMP_GRAY : TJSAMP_444, quality, 0) == 0)
        stream.assign(out, out + size);
    // TurboJPEG allocated this buffer, so it takes tjFree, after the bytes were copied. A failed
    // encode returns an empty vector.
    tjFree(out);
    if (tj) tjDestroy(tj);
    return stream;
}

Decoded ReferenceDecode(const uint8_t* stream, size_t size, bool gray) {
    Decoded d;
    tjhandle tj = tjInitDecompress();
    int subsamp = 0, colorspace = 0;
    if (tj && tjDecompressHeader3(tj, stream, size, &d.width, &d.height, &subsamp, &colorspace) == 0) {
        const int bytes = gray ? 1 : 3;
        // The buffer takes its size from the header. If only the pixel pass fails, ok stays false
        // although width and height are set.
        d.pixels.resize(static_cast<size_t>(d.width) * d.height * bytes);
        d.ok = tjDecompress2(tj, stream, size, d.pixels.data(), d.width, d.width * bytes, d.height,
                             gray ? TJPF_GRAY : TJPF_RGB, 0) == 0;
    }
    if (tj) tjDestroy(tj);
    return d;
}

int MaxDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    // 256 is above any difference of two bytes, so a length mismatch exceeds every real result.
    if (a.size() != b.size()) return 256;
    int worst = 0;
    for (size_t i = 0; i < a.size(); ++i) worst = std::max(worst, std::abs(a[i] - b[i]));
    return worst;
}

double MeanDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    if (a.size() != b.size() || a.empty()) return 256;
    double sum = 0;
    for (size_t i = 0; i < a.size(); ++i) sum += std::abs(a[i] - b[i]);
    return sum / a.size();
}

StreamInfo ReadStreamInfo(const uint8_t* s, size_t size) {
    StreamInfo info;
    // The walk starts behind the two SOI bytes, which are not checked.
    size_t pos = 2;
    while (pos + 4 <= size && s[pos] == 0xFF) {
        const uint8_t marker = s[pos + 1];
        const size_t length = static_cast<size_t>(s[pos + 2]) << 8 | s[pos + 3];
        const uint8_t* body = s + pos + 4;
        if (pos + 2 + length > size) break;
        if (marker == 0xE0 && length >= 14) {
            info.densityUnit = body[7];
            info.xDensity = body[8] << 8 | body[9];
            info.yDensity = body[10] << 8 | body[11];
        } else if (marker == 0xDB) {
            // A table is one id byte and 64 one-byte values. A segment length of 67 leaves 65
            // bytes, one table; 132 leaves 130, two tables.
            for (size_t q = 0; q + 65 <= length - 2; q += 65) {
                const int id = body[q] & 0x0F;
                // Ids may come in any order: skipped ones stay empty, and a repeated id replaces
                // the earlier table.
                if (info.quantTables.size() <= static_cast<size_t>(id)) info.quantTables.resize(id + 1);
                info.quantTables[id].assign(body + q + 1, body + q + 65);
            }
        } else if (marker == 0xC0) {
            info.sof0 = true;
            info.height = body[1] << 8 | body[2];
            info.width = body[3] << 8 | body[4];
            info.components = body[5];
            for (int c = 0; c < info.components && c < 3; ++c) {
                // One byte holds both sampling factors: 0x21 means h = 2 and v = 1.
                info.h[c] = body[6 + 3 * c + 1] >> 4;
                info.v[c] = body[6 + 3 * c + 1] & 0x0F;
            }
        } else if (marker == 0xDA) {
            break;
        }
        // The length counts its own two bytes but not the two marker bytes.
        pos += 2 + length;
    }
    return info;
}

size_t FindMarker(const std::vector<uint8_t>& stream, uint8_t code) {
    for (size_t i = 0; i + 1 < stream.size(); ++i)
        if (stream[i] == 0xFF && stream[i + 1] == code) return i;
    return std::string::npos;
}

}  // namespace ljtest
