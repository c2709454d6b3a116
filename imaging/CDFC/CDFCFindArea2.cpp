/* The second camera page finder: orientation, a page box on a copy reduced
 * by a 600-based ratio, a box threshold from its centre's histogram, 49
 * trial angles scored by the band of darkest rows, bounds at the best
 * angle; the border trimming judged on the rows of the turned photograph
 * it reads, and only the page it keeps turned out of the photograph. */
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "CDFCFindArea2.h"
#include "CropDeskewForCamera.h"
#include "Imva/ImvaBuffers.h"
#include "core/ImvaDebug.h"
#include "core/ImvaHot.h"
#include "core/ImvaMemory.h"
#include "Imva/ImvaMorphology.h"
#include "Imva/ImvaScale.h"

namespace imva {

namespace {

constexpr const char* kSrc = "CropDeskewForCamera";
constexpr const char* kName = "CropDeskewForCameraFindArea2";
constexpr double kRadians = 0.017453292519943295;
/* Trial windows from this many pixels on are turned side by side. */
constexpr int64_t kThreadedWindow = 1 << 16;

double Normalised(double a) {
    if (a >= 360) a -= 360;
    else if (a < 0) a += 360;
    return a;
}

/* The turned box of the angle: the window's offsets and size. */
void Turned(double theta, int32_t wSpan, int32_t hSpan, int32_t* c0, int32_t* d0, int32_t* dw, int32_t* dh) {
    const double c = std::cos(theta), s = std::sin(theta);
    int32_t C[4] = {0, int32_t(c * wSpan), int32_t(s * hSpan), int32_t(c * wSpan + s * hSpan)};
    int32_t D[4] = {0, int32_t(-s * wSpan), int32_t(c * hSpan), int32_t(-s * wSpan + c * hSpan)};
    CDFCMinToFront(C);
    CDFCMinToFront(D);
    *c0 = C[0], *d0 = D[0];
    *dw = std::max({C[1], C[2], C[3]}) - C[0] + 1;
    *dh = std::max({D[1], D[2], D[3]}) - D[0] + 1;
}

/* The first line from `start` stepping by `step` whose count is above the
 * limit with nine quieter lines beyond it inside the room; `none` if none. */
int32_t Bound(const std::vector<int32_t>& counts, int32_t start, int32_t step, int32_t limit, int32_t none) {
    const int32_t n = int32_t(counts.size());
    for (int32_t i = start; i >= 0 && i < n; i += step) {
        if (counts[size_t(i)] <= limit || (step < 0 ? i <= 9 : i >= n - 11)) continue;
        bool quiet = true;
        for (int32_t k = 1; k <= 9 && quiet; ++k) quiet = counts[size_t(i + step * k)] < limit;
        if (quiet) return i;
    }
    return none;
}

/* The reduced copy's loops, as functions of their own: inside the
 * preparation (a closure) every byte store could change what the closure
 * reaches, and the sizes would be read again at each pixel. The bright mask
 * (gray >= 90) with its row and column counts: */
void BrightMask(const uint8_t* gray, int32_t w, int32_t h, uint8_t* full, int32_t* rows, int32_t* cols) {
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const bool bright = gray[int64_t(y) * w + x] >= 90;
            full[int64_t(y) * w + x] = bright ? 255 : 0;
            rows[y] += bright, cols[x] += bright;
        }
}

/* The mask cleared outside the page box: */
void ClearOutside(uint8_t* full, int32_t w, int32_t h, int32_t left, int32_t top, int32_t right, int32_t bottom) {
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            if (x < left || x > right || y < top || y > bottom) full[int64_t(y) * w + x] = 0;
}

/* The box in black and white (above the threshold white): */
void BoxBlackWhite(const uint8_t* gray, int32_t w, int32_t left, int32_t top, int32_t boxW, int32_t boxH,
                   int32_t threshold, uint8_t* bw) {
    for (int32_t y = 0; y < boxH; ++y)
        for (int32_t x = 0; x < boxW; ++x)
            bw[int64_t(y) * boxW + x] = gray[int64_t(top + y) * w + left + x] > threshold ? 255 : 0;
}

/* The white pixels (255) of each row and column of the box turned into
 * `rot` (dw x dh). With `bands` the rows are turned here, in bands side by
 * side, each thread with a copy of the record (the trial turns have settled
 * what the rotation sets in it); otherwise `rot` holds the turned box. */
void TurnedWhiteCounts(const uint8_t* box, int32_t boxW, int32_t boxH, int32_t dw, int32_t dh, double theta,
                       int32_t c0, int32_t d0, bool bands, uint8_t* rot, const NIDATA* data, int32_t* rows,
                       int32_t* cols) {
    constexpr int32_t kBand = 16;
    const int32_t count = (dh + kBand - 1) / kBand;
#pragma omp parallel if (bands)
    {
        NIDATA copy = *data;
        std::vector<int32_t> own(size_t(dw), 0);
#pragma omp for schedule(static)
        for (int32_t b = 0; b < count; ++b) {
            const int32_t top = b * kBand, bottom = std::min(dh, top + kBand);
            if (bands)
                CDFCDeskewOnly(box, boxW, boxH, 0, top, dw, bottom, theta, rot + int64_t(top) * dw, 1, c0, d0, &copy);
            for (int32_t y = top; y < bottom; ++y) {
                const uint8_t* row = rot + int64_t(y) * dw;
                int32_t n = 0;
                for (int32_t x = 0; x < dw; ++x) {
                    n += row[x] == 255;
                    own[size_t(x)] += row[x] == 255;
                }
                rows[y] = n;
            }
        }
#pragma omp critical
        for (int32_t x = 0; x < dw; ++x) cols[x] += own[size_t(x)];
    }
}

/* The starts of the runs of rows top..bottom (exclusive) whose flag is
 * `flag`. */
std::vector<int32_t> RunStarts(const std::vector<uint8_t>& flags, int32_t top, int32_t bottom, uint8_t flag) {
    std::vector<int32_t> starts;
    for (int32_t y = top; y < bottom; ++y)
        if (flags[size_t(y)] == flag && (y == top || flags[size_t(y) - 1] != flag)) starts.push_back(y);
    return starts;
}

/* The rows of the turned page (width x height, uncleared) that the
 * trimming judges (`judged`), turned in runs side by side, each thread with
 * a copy of the record (OutMode, all a rotation may set there, is set
 * already); the other rows are left as they are. */
void TurnJudgedRows(const uint8_t* source, int32_t iW, int32_t iH, int32_t width, int32_t height, double theta,
                    int32_t channels, int32_t shiftX, int32_t shiftY, const NIDATA* data,
                    const std::vector<uint8_t>& judged, uint8_t* page) {
    const std::vector<int32_t> starts = RunStarts(judged, 0, height, 1);
    const int32_t runs = int32_t(starts.size());
#pragma omp parallel if (int64_t(width) * height >= kThreadedWindow)
    {
        NIDATA copy = *data;
#pragma omp for schedule(dynamic, 8)
        for (int32_t k = 0; k < runs; ++k) {
            int32_t end = starts[size_t(k)];
            while (end < height && judged[size_t(end)]) ++end;
            CDFCDeskewCleared(source, iW, iH, 0, starts[size_t(k)], width, end, theta,
                              page + int64_t(starts[size_t(k)]) * width * channels, channels, shiftX, shiftY, &copy);
        }
    }
}

/* The kept box of the turned page (box: left, top, right, bottom) into
 * `out`, keptW pixels a row: rows turned already for the trimming are
 * copied from `page` (a pixel of the turned page depends on its place
 * alone), the others turned in runs side by side. */
void TurnKeptBox(const uint8_t* source, int32_t iW, int32_t iH, int32_t width, double theta, int32_t channels,
                 int32_t shiftX, int32_t shiftY, const NIDATA* data, const std::vector<uint8_t>& judged,
                 const uint8_t* page, const int32_t box[4], uint8_t* out) {
    const int32_t keptW = box[2] - box[0] + 1, bottom = box[3] + 1;
    const size_t rowBytes = size_t(keptW) * size_t(channels);
    const std::vector<int32_t> starts = RunStarts(judged, box[1], bottom, 0);
    const int32_t runs = int32_t(starts.size());
#pragma omp parallel if (int64_t(keptW) * (bottom - box[1]) >= kThreadedWindow)
    {
        NIDATA copy = *data;
#pragma omp for schedule(static) nowait
        for (int32_t y = box[1]; y < bottom; ++y)
            if (judged[size_t(y)])
                std::memcpy(out + size_t(y - box[1]) * rowBytes,
                            page + (int64_t(y) * width + box[0]) * channels, rowBytes);
#pragma omp for schedule(dynamic, 8)
        for (int32_t k = 0; k < runs; ++k) {
            int32_t end = starts[size_t(k)];
            while (end < bottom && !judged[size_t(end)]) ++end;
            CDFCDeskewCleared(source, iW, iH, box[0], starts[size_t(k)], box[2] + 1, end, theta,
                              out + size_t(starts[size_t(k)] - box[1]) * rowBytes, channels, shiftX, shiftY, &copy);
        }
    }
}

}  // namespace

int32_t CropDeskewForCameraFindArea2(const uint8_t* source, int32_t iW, int32_t iH, uint16_t usR,
                                     uint8_t** ucppDesImg, int32_t* dwpDesW, int32_t* dwpDesH, NIDATA* data,
                                     int32_t /*reserved*/) {
    MDBG(1, "", "", "[%s:%d] %s in: \n", kSrc, __LINE__, kSrc);
    uint64_t stage = 0, total = 0;
    MGetTickCount(&stage);
    MGetTickCount(&total);
    const bool colour = data->InImage.BitsPerPixel == 24;
    const int32_t ratio = CDFCFindArea2Ratio(iW, iH), w = iW / ratio, h = iH / ratio;
    uint8_t *gray = nullptr, *colourImg = nullptr, *full = nullptr, *bw = nullptr, *temp = nullptr, *rot = nullptr,
            *work = nullptr;
    auto release = [&](int32_t code) {
        for (uint8_t** p : {&gray, &colourImg, &full, &bw, &temp, &rot, &work}) ImvaFreeBytes(p);
        return code;
    };
    auto lowMemory = [&](const char* what) {
        MDBG(1, "", "", "\n<=Out %s <CropDeskewForCamera>(Low memory!%s)\n[%s:%d]  \n", kName, what, kSrc, __LINE__);
        return release(kCDFCNoMemory);
    };
    auto failed = [&](const char* what, int32_t code) {
        MDBG(1, "", "", "[%s:%d] %s out(%s fail! Error:%d): \n", kSrc, __LINE__, kSrc, what, code);
        return release(code);
    };
    /* The copy reduced by the ratio, its page box, and the box in black and
     * white twice (`bw` for the trial angles, `temp` for the bounds): none
     * of it needs the orientation. */
    int32_t left = 0, top = 0, right = 0, bottom = 0, boxW = 0, boxH = 0;
    auto prepare = [&](NIDATA* d) -> int32_t {
        MDBG(1, "", "", "[%s:%d] ScaleRatio=%d \n i50dpiW=%d\n i50dpiH=%d\n", kSrc, __LINE__, ratio, w, h);
        int32_t status = 0;
        const uint32_t pixels = uint32_t(w) * uint32_t(h);
        if (!ImvaAllocBytes(pixels, &gray)) return lowMemory("-Allocate(ucp50dpiGrayImg) fail!");
        if (!colour) {
            status = ImvaScaleImage(source, uint32_t(iW), iH, iW, 2, &gray, uint32_t(w), h, w, 2, 8, kScaleBilinear);
            if (status != 0) return failed("ImvaScaling", status);
        } else {
            if (!ImvaAllocBytes(3 * pixels, &colourImg)) return lowMemory("-Allocate(ucp50dpiColorImg) fail!");
            status = ImvaScaleImage(source, uint32_t(iW), iH, 3 * iW, 4, &colourImg, uint32_t(w), h, 3 * w, 4, 24,
                                    kScaleBilinear);
            if (status != 0) return failed("ImvaScaling", status);
            MDBG_IMG(0, colourImg, w, h, 3 * w, 4, usR, usR, "CropDeskewCamera_50dpi_Scaling_Raw.tif");
            d->InImage.Pixel = uint32_t(w), d->InImage.Line = uint32_t(h);
            status = CDFCColor2Gray(gray, colourImg, 1, 0, 0, d);
            d->InImage.Pixel = uint32_t(iW), d->InImage.Line = uint32_t(iH);
            if (status != 0) return failed("CDFCColor2Gray", status);
            ImvaFreeBytes(&colourImg);
        }
        MDBG_IMG(0, gray, w, h, w, 2, usR, usR, "CropDeskewCamera_50dpi_Raw.tif");
        if (!ImvaAllocBytes(pixels, &full)) return lowMemory("-Allocate(ucp50dpiColorImg) fail!");

        int32_t hist[256] = {}, fallbackPeak = 0, fallbackCount = 0;
        for (uint32_t i = 0; i < pixels; ++i) ++hist[gray[i]];
        ImvaSmoothHistogram(hist);
        ImvaSmoothHistogram(hist);
        CDFCImagePeak(hist, &fallbackPeak, &fallbackCount);

        std::vector<int32_t> rows(static_cast<size_t>(h)), cols(static_cast<size_t>(w));
        BrightMask(gray, w, h, full, rows.data(), cols.data());
        MDBG_IMG(0, full, w, h, w, 2, usR, usR, "CropDeskewCamera_ucp50dpiBWFULLImg.tif");
        int32_t box[4];
        CDFCPageBox(rows.data(), h, cols.data(), w, box);
        left = box[0], top = box[1], right = box[2], bottom = box[3];
        boxW = right - left + 1, boxH = bottom - top + 1;
        ClearOutside(full, w, h, left, top, right, bottom);
        MDBG_IMG(0, full, w, h, w, 2, usR, usR, "CropDeskewCamera_ucp50dpiBWFULLImg_Filled.tif");

        /* The gray level of the box's centre, and the threshold from it. */
        int32_t x0 = left + 3 * (boxW / 8), x1 = left + 5 * (boxW / 8) - 1;
        int32_t y0 = top + 3 * (boxH / 8), y1 = top + 5 * (boxH / 8) - 1;
        if (left == 0 && top == 0 && right == w - 1 && bottom == h - 1) x0 = 10, x1 = w - 12, y0 = 10, y1 = h - 12;
        std::fill(hist, hist + 256, 0);
        for (int32_t y = std::max(y0, 0); y <= y1 && y < h; ++y)
            for (int32_t x = std::max(x0, 0); x <= x1 && x < w; ++x) ++hist[gray[int64_t(y) * w + x]];
        const int32_t q = *std::max_element(hist, hist + 256) >> 2;
        ImvaSmoothHistogram(hist);
        ImvaSmoothHistogram(hist);
        int32_t peak = 0, peakCount = 0;
        CDFCBoxPeak(hist, q, fallbackPeak, fallbackCount, &peak, &peakCount);
        const int32_t threshold = CDFCBoxThreshold(hist, peak, peakCount);
        MDBG(1, "", "", "[%s:%d] peak=%d threshold=%d \n", kSrc, __LINE__, peak, threshold);

        const uint32_t boxPixels = uint32_t(boxW) * uint32_t(boxH);
        if (!ImvaAllocBytes(boxPixels, &bw) || !ImvaAllocBytes(boxPixels, &temp)) return lowMemory("");
        BoxBlackWhite(gray, w, left, top, boxW, boxH, threshold, bw);
        std::memcpy(temp, bw, boxPixels);
        MDBG_IMG(0, bw, boxW, boxH, boxW, 2, usR, usR, "CropDeskewForCamera_ucp50dpiBWImg.tif");
        MDBG_IMG(0, temp, boxW, boxH, boxW, 2, usR, usR, "CropDeskewForCamera_ucpTempImage.tif");
        MDBG_IMG(0, bw, boxW, boxH, boxW, 2, usR, usR, "CropDeskewForCamera_ucp50dpiBWImg_Erosion_Dilation.tif");
        ImvaFreeBytes(&gray);
        return 0;
    };

    double degree = 0.0;
    int32_t status = 0, prepared = 0;
    bool beside = false;
    try {
        beside = CDFCOrientPageBeside(kSrc, kName, source, iW, iH, usR, ucppDesImg, data, &degree, prepare, &status,
                                      &prepared);
    } catch (...) {
        release(0);
        throw;
    }
    if (degree == -1.0) degree = 0.0;
    if (status != 0) return release(status);
    MDBG(kCDFCTiming, "", "", "[%s:%d] Time[AOP_Main]= %ld ms \n", kSrc, __LINE__, CDFCElapsed(stage));
    MGetTickCount(&stage);
    if (!beside) prepared = prepare(data);
    if (prepared != 0) return prepared;
    MDBG(kCDFCTiming, "", "", "[%s:%d] Time[Preprocess]= %ld ms \n", kSrc, __LINE__, CDFCElapsed(stage));
    MGetTickCount(&stage);

    /* One rotation image and profile serve every angle: the largest. */
    double offsets[49];
    CDFCSkewOffsets(offsets);
    int64_t largest = 1;
    int32_t tallest = 1;
    for (const double d : offsets) {
        int32_t c0, d0, dw, dh;
        Turned(Normalised(degree + d) * kRadians, right - left, bottom - top, &c0, &d0, &dw, &dh);
        largest = std::max(largest, int64_t(dw) * dh);
        tallest = std::max(tallest, dh);
    }
    if (largest > UINT32_MAX || !ImvaAllocBytes(uint32_t(largest), &rot)) return lowMemory("");
    /* The dark-row profile of trial k: the rows of the box turned into a
     * cleared window, counted as they are turned; with the log on the
     * window is turned into `rot` as well, for its pictures. */
    std::vector<int32_t> darks(size_t(tallest) * 49, 0);
    std::vector<uint8_t> profiled(49, 0);
    auto darkRows = [&](int32_t k, int32_t from, int32_t to, NIDATA* d) {
        int32_t c0, d0, dw, dh;
        const double theta = Normalised(degree + offsets[k]) * kRadians;
        Turned(theta, right - left, bottom - top, &c0, &d0, &dw, &dh);
        to = std::min(to, dh);
        if (from < to)
            CDFCDarkRowsTurned(bw, boxW, boxH, dw, to - from, theta, c0, d0 + from, d,
                               &darks[size_t(k) * size_t(tallest) + size_t(from)]);
    };
    auto profile = [&](int32_t k, NIDATA* d) {
        if (ImvaDebugWord() != 0) {
            int32_t c0, d0, dw, dh;
            const double theta = Normalised(degree + offsets[k]) * kRadians;
            Turned(theta, right - left, bottom - top, &c0, &d0, &dw, &dh);
            std::memset(rot, 0, size_t(dw) * size_t(dh));
            CDFCDeskewOnly(bw, boxW, boxH, 0, 0, dw, dh, theta, rot, 1, c0, d0, d);
        }
        darkRows(k, 0, tallest, d);
        profiled[size_t(k)] = 1;
    };
    /* With the log off (nothing to keep in order) and a box worth a team,
     * the angles are turned side by side, each in four pieces of rows, so
     * that a thread that starts late or is held up costs the team little.
     * The first piece is the one that may set what a rotation sets in the
     * record: it gets the caller's record, the others a copy taken before
     * (what the rotation sets there does not change how a plane of one
     * byte a pixel is turned). The search below then goes through the
     * angles in order. */
    if (ImvaDebugWord() == 0 && largest >= kThreadedWindow && omp_get_max_threads() > 1) {
        constexpr int32_t kPieces = 4;
        const NIDATA before = *data;
#pragma omp parallel
        {
            NIDATA copy = before;
#pragma omp for schedule(dynamic, 1)
            for (int32_t t = 0; t < 49 * kPieces; ++t) {
                const int32_t piece = t % kPieces;
                darkRows(t / kPieces, piece * tallest / kPieces, (piece + 1) * tallest / kPieces,
                         t == 0 ? data : &copy);
            }
        }
        std::fill(profiled.begin(), profiled.end(), uint8_t(1));
    }
    CDFCSkewState search;
    int32_t finalW = 0, finalH = 0, zeroW = 0, zeroH = 0;
    for (int32_t k = 0; k < 49; ++k) {
        const double d = offsets[k];
        int32_t c0, d0, dw, dh;
        const double theta = Normalised(degree + d) * kRadians;
        Turned(theta, right - left, bottom - top, &c0, &d0, &dw, &dh);
        MDBG(1, "", "", "[%s:%d] i50dpi_deskew_W=%d\n i50dpi_deskew_H=%d\n", kSrc, __LINE__, dw, dh);
        if (!profiled[size_t(k)]) profile(k, data);
        MDBG_IMG(0, rot, dw, dh, dw, 2, usR, usR, "CropDeskewForCamera_ucp50dpiBWImg_Deskew.tif");
        const int32_t* dark = &darks[size_t(k) * size_t(tallest)];
        const int32_t limit = CDFCBandLimit(dark, dh, &search);
        const int32_t* b = search.bandWidth;
        MDBG(1, "", "",
             "[%s:%d]\n d=%f : \n limit=%d \n band_width[0]=%d\n band_width[1]=%d\n band_width[2]=%d\n "
             "band_width[3]=%d\n band_width[4]=%d\n band_width[5]=%d\n ProjectToVer_Hist_max_Black=%d\n",
             kSrc, __LINE__, d, limit, b[0], b[1], b[2], b[3], b[4], b[5], search.maxDark);
        MDBG(1, "", "", "[%s:%d]\n band_width_5_8=%d\n band_width_6_8=%d\n band_width_7_8=%d\n ", kSrc, __LINE__,
             search.n5, search.n6, search.n7);
        CDFCDumpDarkRows(rot, dw, dh, dark, 3 * (dh / 8), dh - 3 * (dh / 8), 0, usR);
        if (d == 0.0) zeroW = dw, zeroH = dh;
        if (limit < search.tempMax || (limit == search.tempMax && std::fabs(d) < std::fabs(search.tempD))) {
            search.tempMax = limit, search.tempD = d;
            finalW = dw, finalH = dh;
        }
    }
    MDBG(1, "", "",
         "[%s:%d] \n tempMax=%d :\n temp_d=%f\n i50dpi_deskew_H_final=%d\n i50dpi_deskew_W_final=%d\n "
         "i50dpi_deskew_H_AngleZero=%d\n i50dpi_deskew_W_AngleZero=%d\n",
         kSrc, __LINE__, search.tempMax, search.tempD, finalH, finalW, zeroH, zeroW);
    ImvaFreeBytes(&full);
    ImvaFreeBytes(&bw);
    MDBG(kCDFCTiming, "", "", "[%s:%d] Time[Project]= %ld ms \n", kSrc, __LINE__, CDFCElapsed(stage));
    MGetTickCount(&stage);
    std::memset(rot, 0, size_t(largest));

    /* The bounds of the page at the chosen angle. */
    const double theta = Normalised(degree + search.tempD) * kRadians;
    const double c = std::cos(theta), s = std::sin(theta);
    int32_t A[4] = {int32_t(c * left + s * top), int32_t(c * right + s * top), int32_t(c * left + s * bottom),
                    int32_t(c * right + s * bottom)};
    int32_t B[4] = {int32_t(c * top - s * left), int32_t(c * top - s * right), int32_t(c * bottom - s * left),
                    int32_t(c * bottom - s * right)};
    CDFCMinToFront(A);
    CDFCMinToFront(B);
    int32_t c0, d0, dw, dh;
    Turned(theta, right - left, bottom - top, &c0, &d0, &dw, &dh);
    MDBG(1, "", "", "[%s:%d] i50dpi_deskew_W=%d\n i50dpi_deskew_H=%d\n", kSrc, __LINE__, dw, dh);
    std::vector<int32_t> whiteRows(static_cast<size_t>(dh)), whiteCols(static_cast<size_t>(dw));
    /* The unturned whole box is copied, not sampled: it is turned in one
     * piece, as are small windows and every window while the log is on. */
    const bool whole = theta == 0.0 && c0 == 0 && d0 == 0 && dw == boxW && dh == boxH;
    const bool bands =
        !whole && ImvaDebugWord() == 0 && int64_t(dw) * dh >= kThreadedWindow && omp_get_max_threads() > 1;
    if (!bands) CDFCDeskewOnly(temp, boxW, boxH, 0, 0, dw, dh, theta, rot, 1, c0, d0, data);
    MDBG_IMG(0, rot, dw, dh, dw, 2, usR, usR, "CropDeskewForCamera_ucpTempImage_Deskew.tif");
    TurnedWhiteCounts(temp, boxW, boxH, dw, dh, theta, c0, d0, bands, rot, data, whiteRows.data(), whiteCols.data());
    int32_t MR = 0, MC = 0;
    for (int32_t y = dh / 4 + 1; y < 3 * (dh / 4); ++y) MR = std::max(MR, whiteRows[size_t(y)]);
    for (int32_t x = dw / 4 + 1; x < 3 * (dw / 4); ++x) MC = std::max(MC, whiteCols[size_t(x)]);
    int32_t upper = 0, lower = dh - 1, leftB = 0, rightB = dw - 1;
    if (data->OutImage.AutoCrop != 0 || data->OutImage.Rotate == 0) {
        const int32_t TR = int32_t(MR * 0.06), TC = int32_t(MC * 0.06);
        upper = Bound(whiteRows, 3 * (dh / 8), -1, TR, 0);
        lower = Bound(whiteRows, 5 * (dh / 8), 1, TR, dh - 1);
        leftB = Bound(whiteCols, 3 * (dw / 8), -1, TC, 0);
        rightB = Bound(whiteCols, 5 * (dw / 8), 1, TC, dw - 1);
        if (lower <= upper) upper = 0, lower = dh - 1;
        if (rightB <= leftB) leftB = 0, rightB = dw - 1;
    }
    int32_t width = ratio * (rightB - leftB + 1), height = ratio * (lower - upper + 1);
    const int32_t shiftX = ratio * (leftB + A[0]), shiftY = ratio * (upper + B[0]);
    if (std::fabs(search.tempD) < 0.1 && std::abs(width - iW) <= 9 && std::abs(height - iH) <= 9)
        width = iW, height = iH;
    *dwpDesW = width, *dwpDesH = height;
    MDBG(1, "", "",
         "[%s:%d] UpperBound=%d\n LowerBound=%d\n LeftBound=%d\n RightBound=%d\n *dwpDesW=%d\n *dwpDesH=%d\n "
         "shift_x=%d\n shift_y=%d\n",
         kSrc, __LINE__, upper, lower, leftB, rightB, width, height, shiftX, shiftY);
    ImvaFreeBytes(&temp);
    ImvaFreeBytes(&rot);

    /* The page cut out of the full photograph, then trimmed. */
    data->OutImage.OutMode = data->InImage.ScanMode;
    const int32_t channels = colour ? 3 : 1;
    const uint64_t bytes = uint64_t(channels) * uint64_t(width) * uint64_t(height);
    /* With the log off the photograph is turned twice in part: the rows the
     * trimming judges, then the page it keeps, straight into the block.
     * Unturned and unshifted it is turned whole (a rotation of that kind
     * copies the photograph). */
    const bool inPart = ImvaDebugWord() == 0 && !(theta == 0.0 && shiftX == 0 && shiftY == 0);
    /* Kept, as the page and the analysis's plane are, for the next
     * photograph. */
    std::unique_ptr<uint8_t, long (*)(void*)> judged(nullptr, FreeMemoryInternal);
    std::vector<uint8_t> judgedRows;
    if (bytes == 0 || bytes > UINT32_MAX) return lowMemory("");
    if (inPart) {
        judged.reset(static_cast<uint8_t*>(AllocateMemoryInternal(nullptr, uint32_t(bytes), kAllocKeep)));
        if (!judged) return lowMemory("");
        judgedRows.resize(size_t(height));
        CDFCTrimRows(width, height, judgedRows.data());
    } else if (!ImvaAllocBytes(uint32_t(bytes), &work)) {
        return lowMemory("");
    }
    if (*ucppDesImg) {
        FreeMemoryBlock(*ucppDesImg);
        *ucppDesImg = nullptr;
    }
    /* Not cleared: the trimming writes the page from the block's start and
     * the room behind it is filled white below. */
    *ucppDesImg = static_cast<uint8_t*>(AllocateMemory(nullptr, uint32_t(bytes), kAllocKeep));
    if (!*ucppDesImg) return lowMemory("");
    if (inPart)
        TurnJudgedRows(source, iW, iH, width, height, theta, channels, shiftX, shiftY, data, judgedRows,
                       judged.get());
    else
        CDFCDeskewOnly(source, iW, iH, 0, 0, width, height, theta, work, channels, shiftX, shiftY, data);
    data->OutImage.ImageWidth = uint32_t(width), data->OutImage.ImageHeight = uint32_t(height);
    MDBG_IMG(0, work, width, height, channels * width, channels + 1, usR, usR,
             "CropDeskewForCamera_ucppDesImg_Crop.tif");
    data->InImage.Line = uint32_t(height), data->InImage.Pixel = uint32_t(width);
    data->InImage.BytesPerLine = uint32_t(channels * width);
    if (inPart) {
        int32_t box[4] = {0, 0, -1, -1};
        status = CDFCTrimBox(judged.get(), width, height, usR, data, box);
        const int32_t keptW = box[2] - box[0] + 1, keptH = box[3] - box[1] + 1;
        /* The kept rows are read from the turned page: the box lies inside it. */
        if (status == 0 && (keptW < 1 || keptH < 1 || box[0] < 0 || box[1] < 0 || box[2] >= width ||
                            box[3] >= height))
            status = kCDFCUnsupported;
        if (status == 0) {
            *dwpDesW = keptW, *dwpDesH = keptH;
            TurnKeptBox(source, iW, iH, width, theta, channels, shiftX, shiftY, data, judgedRows, judged.get(), box,
                        *ucppDesImg);
        }
    } else {
        status = CDFCFillEdge(work, width, height, usR, *ucppDesImg, bytes, dwpDesW, dwpDesH, data);
    }
    if (status != 0) {
        ImvaFreeBytes(ucppDesImg);
        return release(status);
    }
    /* The trimmed page fills the block from its start; the room behind it
     * is white. */
    const uint64_t kept = uint64_t(channels) * uint64_t(*dwpDesW) * uint64_t(*dwpDesH);
    FillBlock(*ucppDesImg + kept, 255, size_t(bytes - kept));
    data->OutImage.ImageWidth = uint32_t(*dwpDesW), data->OutImage.ImageHeight = uint32_t(*dwpDesH);
    data->OutImage.OutMode = data->InImage.ScanMode;
    MDBG_IMG(0, *ucppDesImg, *dwpDesW, *dwpDesH, channels * *dwpDesW, channels + 1, usR, usR,
             "CropDeskewForCamera_ucppDesImg.tif");
    release(0);
    MDBG(kCDFCTiming, "", "", "[%s:%d] Time[Rotate]= %ld ms \n", kSrc, __LINE__, CDFCElapsed(stage));
    MDBG(kCDFCTiming, "", "", "[%s:%d] Time[Total]= %ld ms \n", kSrc, __LINE__, CDFCElapsed(total));
    MDBG(1, "", "", "[%s:%d] %s out(Success): \n", kSrc, __LINE__, kSrc);
    return 0;
}

}  // namespace imva
