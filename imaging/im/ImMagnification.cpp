/* Entry of the magnification correction: checks of the image against the
 * paper-size limits and the reference files (every failed check passes the
 * page through unchanged), the colour planes and the feeder trim. */
#include "ImMagnification.h"

#include <cstdint>
#include <cstring>

#include "ImReference.h"
#include "core/ImvaDebug.h"
#include "core/ImvaMemory.h"

namespace imva {
namespace {

// Checks a scanned page step by step and, once the checks hold, hands it to IM_Revision_OriImage
// one 8-bit plane at a time. Output buffer, folders and scan mode come first, and a failure there
// returns an error. Paper size, the counts of the general ini file and a sample of the block file
// follow, and a failure there copies the page unchanged and returns 0. One-byte pages are revised
// straight into pDes, while colour pages are split, revised and interleaved again. Feeder pages
// may finally get a smaller reported height.
constexpr const char* kSrc = "IMImageMagnification";
// Adds no line end, so a format carries its own newline after the leading %s and %d for kSrc and
// the line number.
#define IM_LOG(fmt, ...) ::imva::MDBG(0x80000001u, "", "", fmt, kSrc, __LINE__, ##__VA_ARGS__)

// Compares the page size in inches with the limits of the scan kind. A flatbed scan of 2550 x 3300
// at 300 dpi is 8.5 x 11 and fits within 8.53 x 12.05. A ref of 0 is refused whatever the size.
bool PaperFits(bool feeder, int32_t ref, int32_t width, int32_t height, int32_t resolution) {
    if (ref == 0) return false;
    const double w = double(width) / resolution, h = double(height) / resolution;
    const double wLimit = feeder ? (ref == 150 ? 12.1 : 12.05) : 8.53;
    const double hLimit = feeder ? 18.0 : 12.05;
    return w <= wLimit && h <= hLimit;
}

bool ExactReference(int32_t r) { return r == 150 || r == 200 || r == 300 || r == 400 || r == 600; }

// Counts as success. The caller must have set the output dimensions already, and pDes must hold
// size bytes.
int32_t PassThrough(const uint8_t* pSrc, uint8_t* pDes, size_t size) {
    memcpy(pDes, pSrc, size);
    IM_LOG("[%s:%d] IM_ImageMagnification end\n");
    IM_LOG("[%s:%d] Pass!!\n");
    IM_LOG("[%s:%d] return : %d\n", 0);
    return 0;
}

}  // namespace

// The caller must supply valid pSrc, outWidth and outHeight, and a pDes with room for the whole
// input page even if a smaller height is reported. The error returns before the scan mode is
// settled leave outWidth and outHeight untouched.
int32_t IM_ImageMagnification(const uint8_t* pSrc, int32_t inputWidth, int32_t inputHeight, int32_t scanMode,
                              int32_t resolution, int32_t algorithmId, int32_t bandMode, int32_t imgSide,
                              uint8_t* pDes, int32_t* outWidth, int32_t* outHeight) {
    if (!pDes) {
        IM_LOG("[%s:%d] image magnification pDes memory error\n");
        return -4001;
    }
    if (ImDataFolder().empty() && ImLibraryFolder().empty()) {
        IM_LOG("[%s:%d] image magnification search path failed\n");
        return -4005;
    }
    int32_t depth;
    if (scanMode == 2) {
        depth = 1;
    } else if (scanMode == 4) {
        depth = 3;
    } else {
        IM_LOG("[%s:%d] Scan Mode error!\n");
        return -4002;
    }
    *outWidth = inputWidth;
    *outHeight = inputHeight;
    // Zero or negative dimensions give 0 pixels, so a negative number is not turned into a huge
    // size. The page then fails the paper check and the copy is 0 bytes long.
    const size_t pixels = inputWidth > 0 && inputHeight > 0 ? size_t(inputWidth) * size_t(inputHeight) : 0;
    const size_t size = pixels * size_t(depth);

    IM_LOG("[%s:%d] IM_ImageMagnification\n");
    IM_LOG("[%s:%d] InputWidth = %d\n", inputWidth);
    IM_LOG("[%s:%d] InputHeight = %d\n", inputHeight);
    IM_LOG("[%s:%d] Resolution = %d\n", resolution);
    IM_LOG("[%s:%d] ImvaDepth = %d\n", depth);
    IM_LOG("[%s:%d] AlgorithmID = %d\n", algorithmId);
    IM_LOG("[%s:%d] ImgSide = %d\n", imgSide);

    bool feeder;
    if (algorithmId == 1) {
        feeder = true;
        IM_LOG("[%s:%d] Mode : ADF\n");
    } else if (algorithmId == 2) {
        feeder = false;
        IM_LOG("[%s:%d] Mode : FB\n");
    } else {
        IM_LOG("[%s:%d] AlgorithmID %d\n", algorithmId);
        IM_LOG("[%s:%d] Mode: no support\n");
        return PassThrough(pSrc, pDes, size);
    }

    const int32_t ref = ImReferenceResolution(resolution);
    if (pixels == 0 || !PaperFits(feeder, ref, inputWidth, inputHeight, resolution)) {
        IM_LOG(feeder ? "[%s:%d] Check ADF paper size : Error\n" : "[%s:%d] Check FB paper size : Error\n");
        return PassThrough(pSrc, pDes, size);
    }
    IM_LOG(feeder ? "[%s:%d] Check ADF paper size : OK\n" : "[%s:%d] Check FB paper size : OK\n");

    /* Flatbed pages use only the exact reference resolutions. */
    const int32_t r = feeder ? ref : (ExactReference(resolution) ? resolution : 0);
    /* A proofreading run's files, else those installed with the library. */
    const std::string folder = ImReferenceFolder(!feeder, r);
    const char* general = feeder ? "BrenmoIMPD.ini" : "BrenmoIMPDFB.ini";
    const std::string generalPath = ImReferencePath(folder, general);
    if (!IM_CheckFileExist(generalPath)) IM_LOG("[%s:%d] image magnification %s no exist\n", general);

    int32_t xCnt = 0, yCnt = 0, sbcw = 0, sbch = 0, varCnt = 0;
    // For a flatbed resolution that is not an exact reference, r is 0: no file is read, the counts
    // stay 0 and the usable test below passes the page through.
    if (r != 0) {
        ImIniText ini;
        ini.Load(generalPath);
        const std::string rs = std::to_string(r), section = "IMP" + rs;
        ini.Int(section, "XpositionCnt" + rs, &xCnt);
        ini.Int(section, "YpositionCnt" + rs, &yCnt);
        ini.Int(section, "StdBlockChartWidth" + rs, &sbcw);
        ini.Int(section, "StdBlockChartHeight" + rs, &sbch);
        ini.Int(section, "VariationDataCnt" + rs, &varCnt);
    } else {
        IM_LOG("[%s:%d] Please Selection Processed Image DPI!!\n");
    }
    IM_LOG("[%s:%d] XCnt = %d, YCnt = %d, SBCW = %d, SBCH = %d, VarCnt = %d\n", xCnt, yCnt, sbcw, sbch, varCnt);

    // One axis is enough here: a feeder needs a block width or height, a flatbed a count times
    // size that is not 0. The products are 64-bit so that large file values cannot overflow.
    const bool usable = feeder ? (sbcw != 0 || sbch != 0)
                               : (int64_t(xCnt) * sbcw != 0 || int64_t(yCnt) * sbch != 0);
    if (!usable) {
        IM_LOG(feeder ? "[%s:%d] Check BrenmoIMPD.ini : Error\n" : "[%s:%d] Check BrenmoIMPDFB.ini : Error\n");
        return PassThrough(pSrc, pDes, size);
    }
    IM_LOG(feeder ? "[%s:%d] Check BrenmoIMPD.ini : OK\n" : "[%s:%d] Check BrenmoIMPDFB.ini : OK\n");

    std::string checked = general;
    int32_t midX = 0, midY = 0;
    if (r != 0) {
        const std::string rs = std::to_string(r);
        checked = std::string(feeder ? "BrenmoIMPD" : "BrenmoIMPDFB") + rs + ".ini";
        const std::string path = ImReferencePath(folder, checked);
        if (!IM_CheckFileExist(path)) IM_LOG("[%s:%d] image magnification %s no exist\n", checked.c_str());
        ImIniText ini;
        ini.Load(path);
        // Samples the middle block as a sign that the block file holds data: with r = 300 and
        // varCnt = 140, key 70 is read from BIX300G and BIY300G. A sum of 0 counts as no data.
        const std::string key = std::to_string(varCnt / 2);
        ini.Int("BIX" + rs + "G", key, &midX);
        ini.Int("BIY" + rs + "G", key, &midY);
    }
    if (int64_t(midX) + midY == 0) {
        IM_LOG("[%s:%d] Check %s : Error\n", checked.c_str());
        return PassThrough(pSrc, pDes, size);
    }
    /* Counts that do not describe a whole grid of blocks (or the four blocks
     * of the two-band model) cannot correct the page: it passes through
     * rather than coming out blank. */
    const bool twoBand = feeder && bandMode == 1;
    // A 10 x 14 grid needs a varCnt of at least 140. The two-band model ignores the grid counts,
    // and bandMode 1 selects it for feeder pages alone.
    const bool consistent = twoBand ? (varCnt >= 4 && varCnt <= kImMaxBlocks)
                                    : (xCnt >= 1 && yCnt >= 1 && int64_t(xCnt) * yCnt <= varCnt &&
                                       varCnt <= kImMaxBlocks);
    if (!consistent) {
        IM_LOG("[%s:%d] Check %s : Error\n", checked.c_str());
        return PassThrough(pSrc, pDes, size);
    }
    IM_LOG("[%s:%d] Check %s : OK\n", checked.c_str());

    // Feeder output starts out white. In colour the interleaving below replaces all of it, so the
    // fill remains only when memory runs out or a plane fails.
    if (feeder) memset(pDes, 255, size);
    const int32_t scanCode = feeder ? 1 : 2;
    // Holds the page-wide parameters so that the planes are revised alike. Both the scan
    // resolution and the reference resolution are passed on.
    auto revise = [&](const uint8_t* in, uint8_t* out) {
        return IM_Revision_OriImage(in, out, resolution, xCnt, yCnt, sbcw, sbch, varCnt, inputWidth, inputHeight,
                                    scanCode, bandMode, folder, imgSide, ref);
    };

    /* Colour: three input planes and one output buffer of three planes,
     * zero-filled from the library allocator. */
    uint8_t* planes[3] = {};
    uint8_t* outPlanes = nullptr;
    auto release = [&] {
        for (uint8_t* p : planes) FreeMemoryBlock(p);
        FreeMemoryBlock(outPlanes);
    };
    const uint8_t* trimPlane = pDes;
    if (depth == 1) {
        const int32_t status = revise(pSrc, pDes);
        if (status != 0) return status;
    } else {
        // AllocateMemory is given a 32-bit size. A larger page skips the allocation, leaves the
        // pointers null and takes the failure path below instead of having its size cut by the
        // cast.
        if (size <= UINT32_MAX) {
            for (uint8_t*& p : planes) p = static_cast<uint8_t*>(AllocateMemory(nullptr, uint32_t(pixels), kAllocZero));
            outPlanes = static_cast<uint8_t*>(AllocateMemory(nullptr, uint32_t(size), kAllocZero));
        }
        if (!planes[0] || !planes[1] || !planes[2] || !outPlanes) {
            release();
            IM_LOG("[%s:%d] image magnification allocate error\n");
            return feeder ? -4001 : -4005;
        }
        // Splits the interleaved bytes: source byte 7 is the second byte of pixel 2 and goes to
        // planes[1][2].
        for (size_t i = 0; i < pixels; ++i)
            for (size_t k = 0; k < 3; ++k) planes[k][i] = pSrc[3 * i + k];
        for (size_t k = 0; k < 3; ++k) {
            const int32_t status = revise(planes[k], outPlanes + k * pixels);
            if (status != 0) {
                release();
                return status;
            }
        }
        for (size_t i = 0; i < pixels; ++i)
            for (size_t k = 0; k < 3; ++k) pDes[3 * i + k] = outPlanes[k * pixels + i];
        // The trim looks at the second output plane. This points into outPlanes, so release must
        // wait until the trim loop has finished.
        trimPlane = outPlanes + pixels;
    }

    if (feeder) {
        /* Rows of 0 at the foot of the page are what the scanner added after
         * the paper ended. */
        int32_t trimmed = 1;
        // Walks up from the foot to the first row with a non-zero byte; trimmed is then the number
        // of rows to keep. A page of zeros keeps the initial 1.
        for (int32_t y = inputHeight - 1; y >= 0; --y) {
            const uint8_t* row = trimPlane + size_t(y) * size_t(inputWidth);
            bool nonZero = false;
            for (int32_t x = 0; x < inputWidth && !nonZero; ++x) nonZero = row[x] != 0;
            if (nonZero) {
                trimmed = y + 1;
                break;
            }
        }
        // The cut is reported only when it is shorter than two inches. At 300 dpi, 3300 rows with
        // 3200 kept lose 100, under 600, so outHeight becomes 3200; with 2600 kept the loss is 700
        // and 3300 stands. The cut rows remain in pDes.
        if (int64_t(inputHeight) - trimmed < 2 * int64_t(resolution)) *outHeight = trimmed;
        IM_LOG("[%s:%d] TempHeight : %d\n", trimmed);
    }
    release();
    IM_LOG("[%s:%d] InputHeight : %d\n", inputHeight);
    IM_LOG("[%s:%d] IM_ImageMagnification Completeness\n");
    IM_LOG("[%s:%d] return : %d\n", 0);
    return 0;
}

}  // namespace imva
