/*
 * Decodes a JPEG slowly and openly, to give expected pixels for the codec under test. The system
 * libjpeg only parses the stream and hands over quantised coefficients; dequantisation, inverse
 * DCT, chroma replication and colour conversion are done here in integer arithmetic.
 * ReferenceDecode drives the path block by block into one plane per component, then merges the
 * planes into pixels. Its library pointers are resolved once and shared by later calls.
 */
#include "ReferenceDecoder.h"

#include <dlfcn.h>

#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>

namespace jpgtest {
namespace {

/* The system libjpeg, opened privately: the codec under test binds its own
 * copy at run time, and the stand-in libraries of other tests must keep
 * their own symbols. */
struct LibJpeg {
    // decltype does not evaluate its operand, so the types come from jpeglib.h without a link-time
    // reference to the library.
    decltype(&jpeg_std_error) stdError = nullptr;
    decltype(&jpeg_CreateDecompress) create = nullptr;
    decltype(&jpeg_mem_src) memSrc = nullptr;
    decltype(&jpeg_read_header) readHeader = nullptr;
    decltype(&jpeg_read_coefficients) readCoefficients = nullptr;
    decltype(&jpeg_finish_decompress) finish = nullptr;
    decltype(&jpeg_destroy_decompress) destroy = nullptr;
    bool ok = false;

    LibJpeg() {
        // The handle stays open on success, since the pointers taken from it are used until the
        // process ends.
        void* h = dlopen("libjpeg.so.62", RTLD_NOW | RTLD_LOCAL);
        if (!h) return;
        stdError = reinterpret_cast<decltype(stdError)>(dlsym(h, "jpeg_std_error"));
        create = reinterpret_cast<decltype(create)>(dlsym(h, "jpeg_CreateDecompress"));
        memSrc = reinterpret_cast<decltype(memSrc)>(dlsym(h, "jpeg_mem_src"));
        readHeader = reinterpret_cast<decltype(readHeader)>(dlsym(h, "jpeg_read_header"));
        readCoefficients = reinterpret_cast<decltype(readCoefficients)>(dlsym(h, "jpeg_read_coefficients"));
        finish = reinterpret_cast<decltype(finish)>(dlsym(h, "jpeg_finish_decompress"));
        destroy = reinterpret_cast<decltype(destroy)>(dlsym(h, "jpeg_destroy_decompress"));
        // One missing symbol rules out the whole library, so callers test ok alone and not each
        // pointer.
        ok = stdError && create && memSrc && readHeader && readCoefficients && finish && destroy;
    }
};

const LibJpeg& Lib() {
    static const LibJpeg lib;
    return lib;
}

struct ErrorManager {
    // This member must stay first: ErrorExit casts the jpeg_error_mgr pointer held by libjpeg back
    // to an ErrorManager.
    jpeg_error_mgr base;
    jmp_buf back;
};

// libjpeg requires that error_exit does not return, so control jumps back to the setjmp in
// ReferenceDecode.
void ErrorExit(j_common_ptr cinfo) { longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->back, 1); }

uint8_t Clamp(long long v) { return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); }

/* (a x c) shifted right by 8, arithmetic, no rounding. */
long long M(long long a, long long c) { return (a * c) >> 8; }

/* One 8-point pass of the butterflies. */
void Pass(const long long* x, long long* y) {
    // Even inputs form e0 to e3, odd inputs o4 to o7, and each output pair is their sum and
    // difference. The constants carry 8 fraction bits, so 362 stands for 362 / 256, about 1.414.
    // With only x[0] = 100 set, all eight outputs are 100.
    const long long t10 = x[0] + x[4], t11 = x[0] - x[4];
    const long long t13 = x[2] + x[6];
    const long long t12 = M(x[2] - x[6], 362) - t13;
    const long long e0 = t10 + t13, e3 = t10 - t13, e1 = t11 + t12, e2 = t11 - t12;
    const long long z13 = x[5] + x[3], z10 = x[5] - x[3], z11 = x[1] + x[7], z12 = x[1] - x[7];
    const long long o7 = z11 + z13;
    const long long u11 = M(z11 - z13, 362);
    const long long z5 = M(z10 + z12, 473);
    const long long u10 = M(z12, 277) - z5;
    const long long u12 = M(z10, -669) + z5;
    const long long o6 = u12 - o7, o5 = u11 - o6, o4 = u10 + o5;
    y[0] = e0 + o7, y[7] = e0 - o7;
    y[1] = e1 + o6, y[6] = e1 - o6;
    y[2] = e2 + o5, y[5] = e2 - o5;
    y[4] = e3 + o4, y[3] = e3 - o4;
}

/* The colour coefficient: times 2^12 plus one half, truncated toward zero. */
int Fixed(double coefficient) { return static_cast<int>(coefficient * 4096.0 + 0.5); }

}  // namespace

int AanScale(int index) {
    auto s = [](int k) { return k == 0 ? 1.0 : std::sqrt(2.0) * std::cos(k * M_PI / 16.0); };
    // Index 0 gives 16384; index 1, like index 8, gives 16384 * 1.38704, rounded to 22725.
    return static_cast<int>(std::lround(16384.0 * s(index / 8) * s(index % 8)));
}

void ReferenceIdct(const int16_t* coefficients, const uint16_t* quant, uint8_t* samples) {
    long long mult[64];
    // Dropping 12 of the 14 scale bits with rounding leaves 2 fraction bits: a quantiser of 16 at
    // index 0 becomes 64.
    for (int i = 0; i < 64; ++i) mult[i] = (static_cast<long long>(quant[i]) * AanScale(i) + 2048) >> 12;
    long long ws[64];
    for (int col = 0; col < 8; ++col) {
        long long in[8], out[8];
        bool acZero = true;
        for (int k = 0; k < 8; ++k) {
            in[k] = coefficients[k * 8 + col] * mult[k * 8 + col];
            if (k > 0 && coefficients[k * 8 + col] != 0) acZero = false;
        }
        // Without AC terms Pass would put in[0] in every output, so the short cut gives the same
        // values.
        if (acZero) {
            for (int k = 0; k < 8; ++k) ws[k * 8 + col] = in[0];
            continue;
        }
        Pass(in, out);
        for (int k = 0; k < 8; ++k) ws[k * 8 + col] = out[k];
    }
    for (int row = 0; row < 8; ++row) {
        const long long* in = ws + row * 8;
        long long out[8];
        bool acZero = true;
        // The row test looks at the column pass results, not at the coefficients.
        for (int k = 1; k < 8; ++k)
            if (in[k] != 0) acZero = false;
        if (acZero) {
            for (int k = 0; k < 8; ++k) out[k] = in[0] >> 5;
        } else {
            Pass(in, out);
            // Five bits go: the 2 fraction bits and the factor 8 of the two-dimensional transform.
            // A lone DC coefficient of 10 with quantiser 16 gives 640, then 20, and sample 148
            // after the level shift.
            for (int k = 0; k < 8; ++k) out[k] >>= 5;
        }
        for (int k = 0; k < 8; ++k) samples[row * 8 + k] = Clamp(out[k] + 128);
    }
}

void ReferenceYccToRgb(int y, int cb, int cr, uint8_t* rgb) {
    const long long crR = static_cast<long long>(Fixed(1.402)) * (cr - 128);
    // Adding one half before truncation moves negative constants toward zero: -0.34414 * 4096 =
    // -1409.6 becomes -1409, not -1410.
    const long long cbG = static_cast<long long>(Fixed(-0.34414)) * (cb - 128);
    const long long crG = static_cast<long long>(Fixed(-0.71414)) * (cr - 128);
    const long long cbB = static_cast<long long>(Fixed(1.772)) * (cb - 128);
    rgb[0] = Clamp(y + (crR >> 12));
    // Both products are added before the single shift. For cb = cr = 127 that is (1409 + 2924) >>
    // 12 = 1, whereas two separate shifts would give 0.
    rgb[1] = Clamp(y + ((cbG + crG) >> 12));
    rgb[2] = Clamp(y + (cbB >> 12));
}

cv::Mat ReferenceDecode(const std::vector<uint8_t>& jpeg) {
    const LibJpeg& lib = Lib();
    if (!lib.ok) return {};
    jpeg_decompress_struct cinfo;
    ErrorManager err;
    cinfo.err = lib.stdError(&err.base);
    err.base.error_exit = ErrorExit;
    // A libjpeg error in the calls below returns here with 1, and the caller gets an empty image.
    if (setjmp(err.back)) {
        lib.destroy(&cinfo);
        return {};
    }
    // The function is called directly, so it needs the version and structure size that the
    // jpeg_create_decompress macro normally adds.
    lib.create(&cinfo, JPEG_LIB_VERSION, sizeof cinfo);
    lib.memSrc(&cinfo, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
    lib.readHeader(&cinfo, TRUE);
    jvirt_barray_ptr* arrays = lib.readCoefficients(&cinfo);
    const int n = cinfo.num_components;
    const int width = static_cast<int>(cinfo.image_width), height = static_cast<int>(cinfo.image_height);
    // An Adobe transform of 0 marks components stored without YCbCr conversion, so they are copied
    // as they are.
    const bool noTransform = cinfo.saw_Adobe_marker && cinfo.Adobe_transform == 0;

    /* Each component's samples over its blocks. */
    std::vector<cv::Mat> planes;
    int up[3] = {1, 1, 1}, vp[3] = {1, 1, 1};
    for (int c = 0; c < n; ++c) {
        jpeg_component_info* comp = &cinfo.comp_info[c];
        // This is how often a sample repeats: with luma factor 2 and chroma factor 1, chroma gets
        // 2 and luma 1.
        up[c] = cinfo.max_h_samp_factor / comp->h_samp_factor;
        vp[c] = cinfo.max_v_samp_factor / comp->v_samp_factor;
        uint16_t quant[64];
        for (int i = 0; i < 64; ++i) quant[i] = comp->quant_table->quantval[i];
        const int bw = static_cast<int>(comp->width_in_blocks), bh = static_cast<int>(comp->height_in_blocks);
        // Planes cover whole blocks: a gray image 20 pixels wide has 3 blocks, 24 columns, and the
        // last 4 are not copied out.
        cv::Mat plane(bh * 8, bw * 8, CV_8UC1);
        for (int by = 0; by < bh; ++by) {
            JBLOCKARRAY row = cinfo.mem->access_virt_barray(reinterpret_cast<j_common_ptr>(&cinfo), arrays[c],
                                                            static_cast<JDIMENSION>(by), 1, FALSE);
            for (int bx = 0; bx < bw; ++bx) {
                uint8_t samples[64];
                ReferenceIdct(row[0][bx], quant, samples);
                for (int y = 0; y < 8; ++y) memcpy(plane.ptr(by * 8 + y) + bx * 8, samples + y * 8, 8);
            }
        }
        planes.push_back(plane);
    }
    // The coefficient arrays belong to cinfo, so all blocks must be read before this point.
    lib.finish(&cinfo);
    lib.destroy(&cinfo);

    cv::Mat out(height, width, n == 1 ? CV_8UC1 : CV_8UC3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            if (n == 1) {
                out.at<uint8_t>(y, x) = planes[0].at<uint8_t>(y, x);
                continue;
            }
            int s[3];
            // With a factor of 2, columns 6 and 7 both take chroma column 3.
            for (int c = 0; c < 3; ++c) s[c] = planes[c].at<uint8_t>(y / vp[c], x / up[c]);
            uint8_t* px = out.ptr(y) + 3 * x;
            if (noTransform) {
                for (int c = 0; c < 3; ++c) px[c] = static_cast<uint8_t>(s[c]);
            } else {
                ReferenceYccToRgb(s[0], s[1], s[2], px);
            }
        }
    return out;
}

std::vector<uint8_t> ReferencePixels(const uint8_t* jpeg, size_t size) {
    const cv::Mat image = ReferenceDecode(std::vector<uint8_t>(jpeg, jpeg + size));
    if (image.empty()) return {};
    const cv::Mat packed = image.clone();
    return std::vector<uint8_t>(packed.data, packed.data + packed.total() * packed.elemSize());
}

}  // namespace jpgtest
