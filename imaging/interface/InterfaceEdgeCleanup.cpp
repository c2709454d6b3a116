/* The edge cleanup export and its core: fixed margins filled with the
 * background colour, on 1-bit pages optionally with the colour the page's
 * region shows; the corner modes fill a card's corners through the
 * crop-deskew engine, and the automatic modes erode the page's dark
 * borders through it; the card mode cuts a laminated ID card out of its
 * sleeve, the rear of a duplex card to the front's size. The cleaned page
 * is a new block, or the caller's page itself when it is also the output. */
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "bgp/BGP.h"
#include "color/Color.h"
#include "core/ImvaDebug.h"
#include "core/ImvaFrame.h"
#include "core/ImvaSettings.h"
#include "core/ImvaMemory.h"
#include "Imvara.h"
#include "InterfaceINT.h"
#include "CDC/CDCPageFix.h"

namespace imva {
namespace {

// Cleans a page's edges in the modes chosen by the bits of OutImage.EdgeCleanup. The core checks
// the input, settles the fill colour, then runs the card cut, the automatic erosion or the corner
// fill, and last the fixed margins. A card or corner step leaves its result in *pDes, and the
// working pointer, depth and stride are switched to that block so that the next step continues
// from it. Two things outlive a call, each behind its own lock: the settings per scanner and the
// size of the last front card.
constexpr const char* kSrc = "Interface_INT.c";
constexpr uint32_t kLog = 0x80000001u;

// Bit 0x80 has no name here; it selects the stronger automatic cleaning. The card border bit runs
// no step of its own and only logs a warning beside the card bit. The document colour bit takes
// effect only together with the fixed or a corner mode.
constexpr uint8_t kFixMode = 0x01, kAutoMode = 0x02, kCard = 0x04, kCardBorder = 0x08, kRoundCorner = 0x10,
                  kCorner = 0x20, kDocumentColour = 0x40;

/* The per-scanner settings of the automatic edge engine, read once for each
 * scanner (Model) a process meets. */
struct EdgeSettings {
    // Stands when the scanner's section has no such key.
    int32_t adaptiveMode = 1;
    int32_t autoTear = 0;
};

// The lock is held while the file is read, so a scanner is read once even if two threads meet it
// together. An entry is stored also when no key was found, so a change of the file is not seen
// until the process starts again.
EdgeSettings SettingsOf(const NIDATA* ni) {
    static std::mutex lock;
    static std::map<std::string, EdgeSettings> known;
    const std::string model = ImvaScannerId(ni).text;
    std::lock_guard<std::mutex> guard(lock);
    auto it = known.find(model);
    if (it != known.end()) return it->second;
    EdgeSettings s;
    int32_t v = 0;
    uint32_t size = sizeof v;
    if (ReadScannerSettings(kIniFileName, model.c_str(), "DocumentAnalysisAdaptiveMode", &v, &size, 'i') == 0)
        s.adaptiveMode = v;
    // The first read received the size by address and may have changed it, so it is set again.
    size = sizeof v;
    if (ReadScannerSettings(kIniFileName, model.c_str(), "EdgeCleanup_EnableAutoTear", &v, &size, 'i') == 0)
        s.autoTear = v != 0;
    known.emplace(model, s);
    return s;
}

/* The size of the last front side of a duplex card run, handed to its rear. */
struct KeptCard {
    std::mutex lock;
    bool valid = false;
    long width = 0, height = 0;
};

// The one record is shared by the whole process, whatever the scanner; the language makes its
// first construction thread-safe.
KeptCard& Kept() {
    static KeptCard kept;
    return kept;
}

/* The document colour of a gray or colour region: the colour detection's
 * one colour, or the region's mean when it finds none; a failing detection
 * ends the call with its result and status. */
long DocumentColour(const uint8_t* page, const decltype(NIDATA::InImage)& in, uint64_t bpl, uint64_t x0, uint64_t x1,
                    uint64_t y0, uint64_t y1, uint8_t* fill, long* pStatus) {
    // The region's bounds count from page, which is already moved to the page window. Pixels are
    // whole bytes here, because the caller sends 1-bit pages to MostlyWhite.
    const uint8_t mode = in.ScanMode & 0x7F;
    const int64_t seq = mode == 4 ? 1 : mode == 8 ? 2 : mode == 16 ? 5 : 0;
    const uint64_t bytes = in.BitsPerPixel / 8;
    const uint8_t* region = page + y0 * bpl + x0 * bytes;
    BGPColorInfo colour[1];
    int64_t count = 0, status = 0;
    const int64_t r = bgpColorDetection(&count, 1, colour, region, in.BitsPerPixel, seq, int64_t(x1 - x0),
                                        int64_t(y1 - y0), int64_t(bpl), in.XRes, in.YRes, 1, 50, 0, 0, 2, 0, 0, 0, 0,
                                        nullptr, 0, &status);
    // Stores the status first and then returns the detection's result, which is the value after
    // the comma.
    if (r < 0) return *pStatus = long(status), long(r);
    if (count > 0) {
        for (int c = 0; c < 3; ++c) fill[c] = colour[0].RGB[c];
        return 0;
    }
    MDBG(kLog, "", "", "[%s:%d] %s Warning!! Detect document color failed! Fill image with the mean color.\n", kSrc,
         __LINE__, "INT_EdgeCleanup");
    // Byte positions of red, green and blue within a pixel. A 4-byte pixel of sequence 5 has its
    // colours in bytes 1 to 3, so byte 0 must stay out of the sums.
    int offsets[3] = {0, 1, 2};
    if (bytes >= 3 && (seq == 3 || seq == 4)) offsets[0] = 2, offsets[2] = 0;
    if (bytes == 4 && seq == 5) offsets[0] = 1, offsets[1] = 2, offsets[2] = 3;
    uint64_t sum[3] = {0, 0, 0};
    for (uint64_t y = y0; y < y1; ++y)
        for (uint64_t x = x0; x < x1; ++x) {
            const uint8_t* px = page + y * bpl + x * bytes;
            for (int c = 0; c < 3; ++c) sum[c] += bytes == 1 ? px[0] : px[offsets[c]];
        }
    // Adding half the count rounds to the nearest value: a sum of 1003 over 4 pixels gives 1005 /
    // 4 = 251. The region must not be empty, which is why the caller replaces an empty range by
    // the whole page.
    const uint64_t n = (x1 - x0) * (y1 - y0);
    for (int c = 0; c < 3; ++c) fill[c] = uint8_t(std::min<uint64_t>((sum[c] + n / 2) / n, 255));
    return 0;
}

/* The fill of a 1-bit region: white when at least half its bits are set. */
bool MostlyWhite(const uint8_t* page, uint64_t bpl, uint64_t x0, uint64_t x1, uint64_t y0, uint64_t y1) {
    // The leftmost pixel is the highest bit of its byte: x = 10 reads bit 5 of byte 1. A tie
    // counts as white, and so does an empty region.
    uint64_t set = 0, all = 0;
    for (uint64_t y = y0; y < y1; ++y)
        for (uint64_t x = x0; x < x1; ++x, ++all) set += (page[y * bpl + (x >> 3)] >> (7 - (x & 7))) & 1;
    return 2 * set >= all;
}

constexpr const char* fn = "INT_EdgeCleanup";

/* The steps of the core between its entry and exit lines. */
long EdgeCleanupSteps(const uint8_t* pSrc, uint8_t** pDes, NIDATA* pNi, long* pStatus) {
    long result = 0;
    // The probe reports into a local status because pStatus has not been checked yet. A null
    // record skips the probe and is refused just below.
    if (pNi) {
        long probeStatus = 0;
        result = ImvaProbeInput(pSrc, pNi, 0, &probeStatus);
        if (result < 0) {
            if (pStatus) *pStatus = probeStatus;
            return result;
        }
    }
    if (!pNi || !pStatus) return -4003;
    auto& in = pNi->InImage;
    auto& out = pNi->OutImage;
    // Preset to the input size; steps that change the size overwrite it.
    out.ImageWidth = in.Pixel;
    out.ImageHeight = in.Line;
    // This form, used throughout the function, stores the status and returns the value after the
    // comma: status -1018, result -4007.
    if (!pDes || !pSrc) return *pStatus = -1018, -4007;
    char name[40];
    snprintf(name, sizeof name, "ImvaEC_%04u_pSrc.tif", unsigned(in.CurPages % 10000));
    MDBG_IMG(0, pSrc, int32_t(in.Pixel), int32_t(in.Line), int32_t(in.BytesPerLine), in.ScanMode & 0x7F, in.XRes,
             in.YRes, name);
    ImvaLogInput(kSrc, __LINE__, fn, pNi);
    MDBG(kLog, "", "", "[%s:%d] %s In: pNi->OutImage.EdgeCleanup=0x%X\n", kSrc, __LINE__, fn, out.EdgeCleanup);
    *pStatus = 0;
    const uint8_t modes = out.EdgeCleanup;
    if ((in.ScanMode & 0x80) || (out.OutMode & 0x80)) {
        MDBG(kLog, "", "", "[%s:%d] %s Not support mode!!pNi->InImage.ScanMode=%d, pNi->OutImage.OutMode=%d\n", kSrc,
             __LINE__, fn, in.ScanMode, out.OutMode);
        return *pStatus = -1014, -4003;
    }
    // Either sign of a 1-bit page is enough. Such a page may ask only for the fixed mode and the
    // document colour, so 0x41 passes and 0x21 is refused.
    const bool bitonal = in.BitsPerPixel == 1 || in.ScanMode == 1;
    if (bitonal && (modes & ~(kFixMode | kDocumentColour))) {
        MDBG(kLog, "", "", "[%s:%d] %s Not support mode!!pNi->InImage.BitsPerPixel=%d\n", kSrc, __LINE__, fn,
             in.BitsPerPixel);
        return *pStatus = -1006, -4003;
    }
    /* The record check, once, before the first step that reads the page. */
    bool linesChecked = false;
    // Returns nonzero only on the call that ran the check and saw it fail, and each caller then
    // leaves at once. A later 0 therefore means that the check has passed.
    const auto refusedLines = [&]() -> long {
        if (linesChecked) return 0;
        linesChecked = true;
        return ImvaCheckRecord(kSrc, fn, pNi, pStatus);
    };
    // Written to the caller's own record, where it remains after the call. It must come before the
    // output layout is worked out below.
    if (out.OutMode == 0) out.OutMode = in.ScanMode & 0x7F;
    /* The fill colour of the page's kind. */
    uint8_t fill[3];
    if (in.BitsPerPixel == 1) fill[0] = fill[1] = fill[2] = (out.BW.BackgroundColor & 0x80) ? 255 : 0;
    else if (in.BitsPerPixel == 8) fill[0] = fill[1] = fill[2] = out.Gray.BackgroundColor;
    else fill[0] = out.Color.BackgroundColorR, fill[1] = out.Color.BackgroundColorG, fill[2] = out.Color.BackgroundColorB;

    uint64_t bits = in.BitsPerPixel;
    // Bits are rounded up to whole bytes: a 1-bit line of 2550 pixels takes 319.
    uint64_t tight = (bits * in.Pixel + 7) / 8;
    uint64_t stride = std::max<uint64_t>(in.BytesPerLine, tight);
    // On a 1-bit page the start is rounded down to a byte: x = 10 points at byte 1, two pixels
    // ahead of the window. The copy loop of the fixed mode makes up for this by shifting bits.
    const uint8_t* work = pSrc + uint64_t(in.y) * stride + uint64_t(in.x) * bits / 8;
    bool produced = false; /* an earlier mode made *pDes, the working page from then on */
    /* Channel sequences of the page and of the output layout (gray and 1-bit
     * pages keep theirs). */
    auto sequenceOf = [](unsigned kind) { return kind == 4 ? 1L : kind == 8 ? 2L : kind == 16 ? 5L : 0L; };
    const long srcSeq = sequenceOf(in.ScanMode & 0x7F);
    long dstSeq = srcSeq;
    uint64_t dstBits = bits;
    // OutMode 4 gives 24 bits per pixel, 8 and 16 give 32. Any other output mode, and any page of
    // up to 8 bits, keeps the page's own layout.
    if (bits > 8 && ((out.OutMode & 0x7F) == 4 || (out.OutMode & 0x7F) == 8 || (out.OutMode & 0x7F) == 16)) {
        dstSeq = sequenceOf(out.OutMode & 0x7F);
        dstBits = dstSeq == 1 ? 24 : 32;
    }

    if ((modes & kDocumentColour) && (modes & (kFixMode | kRoundCorner | kCorner))) {
        // The comparison keeps the unsigned subtraction from wrapping: a right margin of 150 on
        // 100 pixels gives x1 = 0, and the empty range then falls back to the whole page.
        uint64_t x0 = out.Edge.Left, x1 = in.Pixel >= out.Edge.Right ? in.Pixel - out.Edge.Right : 0;
        uint64_t y0 = out.Edge.Top, y1 = in.Line >= out.Edge.Bottom ? in.Line - out.Edge.Bottom : 0;
        if (x0 >= x1 || y0 >= y1) {
            MDBG(kLog, "", "", "[%s:%d] %s Warning!!The range of NIDATA.OutImage.Edge is larger than image size. "
                 "Calculate background within the whole image.\n", kSrc, __LINE__, fn);
            x0 = 0, x1 = in.Pixel, y0 = 0, y1 = in.Line;
        }
        if (const long refused = refusedLines()) return refused;
        if (bitonal) {
            MDBG(kLog, "", "", "[%s:%d] %s Auto detect document color doesn't support BW image. Fill image with the "
                 "mean color.\n", kSrc, __LINE__, fn);
            fill[0] = fill[1] = fill[2] = MostlyWhite(work, stride, x0, x1, y0, y1) ? 255 : 0;
        } else {
            const long r = DocumentColour(work, in, stride, x0, x1, y0, y1, fill, pStatus);
            if (r < 0) return r;
        }
        MDBG(kLog, "", "", "[%s:%d] %s EDGE_DETECTDOCUMENTCOLOR mode. byFillR=%d, byFillG=%d, byFillB=%d\n", kSrc,
             __LINE__, fn, fill[0], fill[1], fill[2]);
    }
    const EdgeSettings settings = SettingsOf(pNi);
    uint64_t width = in.Pixel, height = in.Line;
    long workSeq = srcSeq;
    // A missing resolution counts as 300 dpi, which also keeps the margin divisions of the
    // automatic mode from dividing by zero.
    const long rx = in.XRes ? in.XRes : 300, ry = in.YRes ? in.YRes : 300;
    if (modes & kCard) {
        MDBG(kLog, "", "", "[%s:%d] %s EDGE_TAIWANIDCARD or EDGE_TAIWANIDCARDBORDER mode:\n", kSrc, __LINE__, fn);
        if (modes & kCardBorder)
            MDBG(kLog, "", "", "[%s:%d] %s Warning!! Don't support EDGE_TAIWANIDCARDBORDER mode. Change to "
                 "EDGE_TAIWANIDCARD.\n", kSrc, __LINE__, fn);
        /* A duplex run's front keeps its size for the rear, unless the
         * caller crops the rear on its own (AutoCrop bit 0x40). */
        if (const long refused = refusedLines()) return refused;
        KeptCard& kept = Kept();
        // Held across the engine call, so card pages are handled one at a time and no other call
        // can change the kept size meanwhile.
        std::lock_guard<std::mutex> guard(kept.lock);
        // Odd page numbers are fronts. A simplex page, a new front or a rear cropped on its own
        // discards any kept size before the engine sees it.
        const bool duplex = in.ScanType == 2, front = in.CurPages & 1, own = out.AutoCrop & 0x40;
        if (!duplex || front || own) kept.valid = false;
        long w = 0, h = 0;
        result = cdcLaminatorFixedSize(work, pDes, long(bits), srcSeq, long(width), long(height), long(stride), dstSeq,
                                       0, 0, &w, &h, rx, ry, 1, kept.valid, kept.width, kept.height, 0, 0, 0, 0,
                                       pStatus);
        // Cleared before the result is looked at, so a size serves one rear only and a failed
        // front leaves none. If page 1 stores 1000 x 630, page 2 is cut to that size, and a second
        // rear without a new front finds nothing.
        kept.valid = false;
        if (result != 0) return result;
        if (duplex && front && !own) kept.valid = true, kept.width = w, kept.height = h;
        out.ImageWidth = uint32_t(w), out.ImageHeight = uint32_t(h);
        produced = true;
        work = *pDes;
        // From here on the variables describe the new block, whose lines are packed without
        // padding: 1011 pixels of 24 bits make a stride of 3033.
        bits = dstBits, workSeq = dstSeq;
        width = uint64_t(w), height = uint64_t(h);
        stride = tight = (bits * width + 7) / 8;
    }
    if (modes & kAutoMode) {
        // The fixed mode wins: the automatic step is skipped with a warning and control goes on to
        // the fixed margins.
        if (modes & kFixMode) {
            MDBG(kLog, "", "", "[%s:%d] %s Warning!! Don't support EDGE_AUTOMODE + EDGE_FIXMODE mode at the same "
                 "time. Disable EDGE_AUTOMODE.\n", kSrc, __LINE__, fn);
        } else {
            if (const long refused = refusedLines()) return refused;
            MDBG(kLog, "", "", "[%s:%d] %s EDGE_AUTOMODE or EDGE_AUTOTEARMODE mode:\n", kSrc, __LINE__, fn);
            // The page's bit or the scanner's setting is enough.
            const int strong = (modes & 0x80) || settings.autoTear ? 1 : 0;
            if (!(modes & 0x80) && settings.autoTear)
                MDBG(kLog, "", "", "[%s:%d] %s Enable EDGE_AUTOTEARMODE by INI settings.\n", kSrc, __LINE__, fn);
            // Margins are passed in inches, so 30 pixels at 300 dpi become 0.1. The result is
            // returned directly, as the fixed mode cannot be set on this path.
            result = cdcEdgeClean(settings.adaptiveMode, strong, work, pDes, long(bits), workSeq, dstSeq,
                                  long(width), long(height), long(stride), 0, 0, rx, ry, nullptr, 0,
                                  out.Edge.Top / double(ry), out.Edge.Bottom / double(ry), out.Edge.Left / double(rx),
                                  out.Edge.Right / double(rx), pStatus);
            return result;
        }
    } else if (modes & (kRoundCorner | kCorner)) {
        // Reached only when the automatic bit is clear, even if the fixed mode would have
        // overruled that bit. With both corner bits set, the round corner mode is used.
        if (const long refused = refusedLines()) return refused;
        const bool round = modes & kRoundCorner;
        MDBG(kLog, "", "", round ? "[%s:%d] %s EDGE_FILLROUNDCORNER mode:\n" : "[%s:%d] %s EDGE_FILLCORNER mode:\n",
             kSrc, __LINE__, fn);
        result = cdcFillCorner(round ? 1 : 0, 0, work, pDes, long(bits), workSeq, dstSeq, long(width), long(height),
                               long(stride), 0, 0, rx, ry, 0.16, 0.16, 0.16, 0.16, fill[0], fill[1], fill[2], pStatus);
        if (result != 0) return result;
        /* The filled page in the output layout is what the fixed mode works on. */
        produced = true;
        work = *pDes;
        bits = dstBits;
        // The corner fill keeps width and height; only the depth and the line length follow the
        // output layout.
        stride = tight = (bits * width + 7) / 8;
    }
    // Without the fixed mode the work is done. If no other mode ran either, the call succeeds and
    // *pDes is left as it was.
    if (!(modes & kFixMode)) return 0;

    // Tests the working depth, not the input's: a page an earlier mode turned into 24 bits goes
    // on, one turned into 32 bits is refused.
    if (bits != 1 && bits != 8 && bits != 24) return *pStatus = -1008, -4003;
    if (const long refused = refusedLines()) return refused;
    MDBG(kLog, "", "", "[%s:%d] %s EDGE_FIXMODE mode:\n", kSrc, __LINE__, fn);
    // The allocator takes a 32-bit size, so a larger page is refused rather than cut short by the
    // casts below.
    const uint64_t size = tight * height;
    if (size > UINT32_MAX) return *pStatus = -1012, -4001;
    uint8_t* tmp = nullptr;
    const uint8_t* image = work;
    // The margin step works on packed lines starting at the window. For example, 100 pixels of 24
    // bits in lines of 304 bytes are copied to lines of 300. Blocks made by an earlier mode are
    // packed already.
    if (!produced && (stride != tight || work != pSrc)) {
        MDBG(kLog, "", "", "[%s:%d] %s Warning!! EDGE_FIXMODE mode doesn't support buffer size != image size. "
             "Reallocate image.\n", kSrc, __LINE__, fn);
        tmp = static_cast<uint8_t*>(AllocateMemory(nullptr, uint32_t(size ? size : 1), 0));
        if (!tmp) {
            MDBG(kLog, "", "", "[%s:%d] %s Error!! - Memory allocated. AllocatedSize=%u\n", kSrc, __LINE__, fn,
                 unsigned(size));
            return *pStatus = -1012, -4001;
        }
        for (uint32_t y = 0; y < in.Line; ++y) {
            const uint8_t* s = work + y * stride;
            uint8_t* d = tmp + y * tight;
            // A window that starts inside a byte is moved bit by bit: with x = 3 the first pixel
            // is bit 4 of its source byte and becomes bit 7 of the target. Both set and clear bits
            // are written, so the block's former contents do not matter.
            if (bits == 1 && (in.x & 7)) {
                for (uint64_t x = 0; x < in.Pixel; ++x) {
                    const uint64_t sx = in.x + x;
                    const bool bit = (pSrc[(in.y + y) * stride + (sx >> 3)] >> (7 - (sx & 7))) & 1;
                    if (bit) d[x >> 3] |= uint8_t(0x80 >> (x & 7));
                    else d[x >> 3] &= uint8_t(~(0x80 >> (x & 7)));
                }
            } else {
                std::memcpy(d, s, tight);
            }
        }
        image = tmp;
    }
    // The margin step gets a record that describes the packed page, with offsets of 0 and the
    // working size and depth. Changing a copy keeps the caller's input fields intact; the output
    // size and the 1-bit line length are carried back afterwards.
    NIDATA copy = *pNi;
    copy.InImage.ScanMode = (produced ? out.OutMode : in.ScanMode) & 0x7F;
    copy.InImage.BitsPerPixel = uint8_t(bits);
    copy.InImage.x = copy.InImage.y = 0;
    copy.InImage.Pixel = uint32_t(width);
    copy.InImage.Line = uint32_t(height);
    copy.InImage.SamplePerPixel = uint8_t((bits + 7) / 8);
    copy.InImage.BytesPerLine = uint32_t(tight);
    // Bits of modes that have already run, or were overruled, are taken out.
    copy.OutImage.EdgeCleanup = modes & (kFixMode | kDocumentColour);
    if (modes & kDocumentColour) {
        copy.OutImage.Color.BackgroundColorR = fill[0];
        copy.OutImage.Color.BackgroundColorG = fill[1];
        copy.OutImage.Color.BackgroundColorB = fill[2];
        // The detected colour is also carried into the gray and 1-bit fields, so the fill agrees
        // at each depth: (200, 100, 50) gives gray 124 and black for a 1-bit page.
        const int gray = std::min(255, int(0.299 * fill[0] + 0.587 * fill[1] + 0.114 * fill[2] + 0.5));
        copy.OutImage.Gray.BackgroundColor = uint8_t(gray);
        copy.OutImage.BW.BackgroundColor = gray > 127 ? 255 : 0;
    }
    /* A caller that hands its page as the output (the backend's pipeline
     * does) has it cleaned in place: a new block would be lost to it. */
    const bool inPlace = produced || (*pDes == pSrc && image == pSrc);
    if (!inPlace) *pDes = static_cast<uint8_t*>(AllocateMemory(nullptr, uint32_t(size ? size : 1), 0));
    if (!*pDes) {
        FreeMemoryBlock(tmp);
        MDBG(kLog, "", "", "[%s:%d] %s Error!! - Memory allocated. AllocatedSize=%u\n", kSrc, __LINE__, fn,
             unsigned(size));
        return *pStatus = -1012, -4001;
    }
    result = DoEdgeCleanup(image, *pDes, &copy, pStatus);
    out.ImageWidth = copy.OutImage.ImageWidth;
    out.ImageHeight = copy.OutImage.ImageHeight;
    if (bits == 1) out.BW.BytesPerLine = copy.OutImage.BW.BytesPerLine;
    if (tmp) {
        MDBG(kLog, "", "", "[%s:%d] %s Free memory-pTmpMem=%p\n", kSrc, __LINE__, fn, static_cast<void*>(tmp));
        FreeMemoryBlock(tmp);
    }
    // Only a block allocated just above is freed on failure. In-place memory is the caller's page
    // or an earlier mode's result and stays in *pDes.
    if (result != 0 && !inPlace) {
        MDBG(kLog, "", "", "[%s:%d] %s Free memory-pDes[0]=%p\n", kSrc, __LINE__, fn, static_cast<void*>(*pDes));
        FreeMemoryBlock(*pDes);
        *pDes = nullptr;
    }
    return result;
}

}  // namespace

// Keeping the steps in a function of their own lets each of their many returns pass the exit line
// of the log.
long INT_EdgeCleanup(const uint8_t* pSrc, uint8_t** pDes, NIDATA* pNi, void*, long* pStatus) {
    MDBG(kLog, "", "", "[%s:%d] %s In\n", kSrc, __LINE__, fn);
    const long result = EdgeCleanupSteps(pSrc, pDes, pNi, pStatus);
    MDBG(kLog, "", "", "[%s:%d] %s Out=%d\n", kSrc, __LINE__, fn, int(result));
    return result;
}

}  // namespace imva

// The guard is applied here only; INT_EdgeCleanup has none of its own for code that calls it
// directly.
extern "C" long EdgeCleanup(const uint8_t* pSrc, uint8_t** pDes, NIDATA* pNi, void* reserved, long* pStatus) {
    return imva::ImvaGuardExport("EdgeCleanup", pStatus,
                                 [&] { return imva::INT_EdgeCleanup(pSrc, pDes, pNi, reserved, pStatus); });
}
