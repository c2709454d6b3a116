/* The JFIF writer's tables: quantisation tables for a compression level, a
 * quality or the image library's scale, the restart interval of a strip,
 * and the constant tables. The arithmetic is single precision, as the
 * scanners' firmware expects the same tables. */
#include <cstring>

#include "JPGEncoderHeader.h"
#include "JPGTables.h"
#include "OvrJFIFLog.h"
#include "OvrJFIFWriter.h"

namespace ovrjfif {

// Maps a position in zigzag order to its row-by-row index: entry 2 is 8, so the third zigzag
// coefficient is the first one of the second row. PrependTable reads through it to store a
// row-ordered quantisation table in the order a JPEG file needs.
const uint8_t ZzToOrg[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                             12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                             35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                             58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};
static_assert(sizeof ZzToOrg == sizeof imva::pZz2Org, "one zigzag order");

namespace {

// Base tables that all three quantisation builders scale. A builder divides an entry by its
// factor, so a larger factor gives smaller steps, finer detail and more data.
const uint8_t* const pLumQTb = imva::jpgAnnexKLuminanceQuant;
const uint8_t* const pChrQTb = imva::jpgAnnexKChrominanceQuant;

// Upper limit per coefficient for the luma table of OvrJFIFGetQuantTb, from 48 at the first entry
// to 128. The chroma table there has a flat limit of 255 instead.
const uint8_t pLStandQTb[64] = {
    48, 50,  54,  60,  68,  76,  84,  96,  50, 54,  60,  68,  76,  84,  96,  104,
    54, 60,  68,  76,  84,  104, 104, 104, 60, 68,  76,  84,  104, 112, 112, 112,
    68, 76,  84,  104, 120, 120, 120, 120, 76, 84,  104, 120, 120, 120, 128, 128,
    84, 104, 104, 112, 120, 128, 128, 128, 96, 104, 104, 112, 120, 128, 128, 128};

// Four Huffman table segments laid end to end, both luminance ones first. That order lets a
// monochrome page take the front part of the block alone, so it must stay as it is.
// kSizeHuffmanStuff has to match the sum of the four segments.
struct Huffman {
    uint8_t bytes[kSizeHuffmanStuff];

    Huffman() {
        int at = 0;
        auto segment = [&](uint8_t classId, const imva::JpgHuffmanSpec& spec) {
            int count = 0;
            for (uint8_t b : spec.bits) count += b;
            // The segment length counts its own two bytes, the class byte, the 16 code counts and
            // the values, but not the FF C4 marker. A table of 12 values gives 2 + 1 + 16 + 12 =
            // 31, and takes 33 bytes in the block.
            const int length = 2 + 1 + 16 + count;
            bytes[at++] = 0xFF;
            bytes[at++] = 0xC4;
            bytes[at++] = uint8_t(length >> 8);
            bytes[at++] = uint8_t(length);
            bytes[at++] = classId;
            std::memcpy(bytes + at, spec.bits, 16);
            at += 16;
            std::memcpy(bytes + at, spec.values, size_t(count));
            at += count;
        };
        // The high half of the class byte is 0 for DC and 1 for AC, the low half is the table
        // number. The start-of-scan headers select tables by these numbers, 0 for luma and 1 for
        // chroma, so both places change together.
        segment(0x00, imva::jpgAnnexKDCLuminance);
        segment(0x10, imva::jpgAnnexKACLuminance);
        segment(0x01, imva::jpgAnnexKDCChrominance);
        segment(0x11, imva::jpgAnnexKACChrominance);
    }
};

int Clamp(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

void LogTable(const char* name, const uint8_t* table) {
    JFIF_LOG(true, "Out: %s: ", name);
    for (int row = 0; row < 8; ++row) {
        char line[64];
        int used = 0;
        // A byte prints as five characters, so a row needs 40 and the terminator, which fits in
        // the 64 of line.
        for (int col = 0; col < 8; ++col) used += std::snprintf(line + used, sizeof line - size_t(used), "%4d ", table[row * 8 + col]);
        JFIF_LOG(true, "%s", line);
    }
}

}  // namespace

// The block is built on the first call and shared by later ones. The pointer stays valid, and
// callers copy from it without freeing it.
const uint8_t* HuffmanStuff() {
    static const Huffman huffman;
    return huffman.bytes;
}

// Finds one factor f from the page's area and the level nSize, then divides both base tables by
// it. A small monochrome page at level 1 gives 1215000 / 40000 / 6 = 5.0625, and a base entry of
// 99 becomes (99 + 4) / 5.0625, cut to 20. Levels below 1 count as 1.
int OvrJFIFGetQuantTb(int nSize, int nChannels, int nSampling, int nDocWidth, int nDocHeight, uint8_t* pLumaTable,
                      uint8_t* pChromaTable) {
    JFIF_LOG(true, "In");
    JFIF_LOG(true, "In: nSize=%d, nChannels=%d, nSampling=%d, nDocWidth=%d, nDocHeight=%d", nSize, nChannels,
             nSampling, nDocWidth, nDocHeight);
    if (!pLumaTable || !pChromaTable || (nChannels != 1 && nChannels != 3) ||
        (nChannels == 3 && (nSampling < 0 || nSampling > 3))) {
        JFIF_LOG(true, "Error!! Wrong parameters.");
        JFIF_LOG(true, "Out: MSGOut: %d", JTJMSG_WrongArg);
        return JTJMSG_WrongArg;
    }
    float c = 1215000.0f;
    // Colour with chroma halved in one direction (codes 1 and 2) or in both (3) gets a larger
    // numerator, and so finer tables at the same level and page size.
    if (nChannels == 3 && (nSampling == 1 || nSampling == 2)) c = 1944000.125f;
    if (nChannels == 3 && nSampling == 3) c = 3645000.0f;
    // Counts 8x8 blocks with both sides rounded up, in 64 bits so that the product can't overflow.
    // The floor of 40000 also keeps the divisor above zero when a dimension is 0.
    long long blocks = (long long)((nDocWidth + 7) >> 3) * ((nDocHeight + 7) >> 3);
    if (blocks < 40000) blocks = 40000;
    float f = c / float(blocks);
    f = f * float(nSize > 1 ? nSize : 1);
    f = f / 6.0f;
    if (f < 1.0f) f = 1.0f;
    if (f > 255.0f) f = 255.0f;
    // Adding f - 1 before the division makes the truncated quotient round up: with f = 5 an entry
    // of 16 gives 20 / 5 = 4, where 16 / 5 would give 3. At f = 1 nothing is added.
    const int bias = f > 1.0f ? int(f) - 1 : 0;
    for (int i = 0; i < 64; ++i) {
        const int q = int(float(pLumQTb[i] + bias) / f);
        pLumaTable[i] = uint8_t(q >= 256 ? pLStandQTb[i] : Clamp(q, 4, pLStandQTb[i]));
        const int r = int(float(pChrQTb[i] + bias) / f);
        pChromaTable[i] = uint8_t(r >= 256 ? 255 : Clamp(r, 4, 255));
    }
    LogTable("pLumaTable", pLumaTable);
    LogTable("pChromaTable", pChromaTable);
    JFIF_LOG(true, "Out: MSGOut: %d", JTJMSG_Ok);
    return JTJMSG_Ok;
}

// Turns a quality of 0 to 100 into a divisor for the base tables. Quality 50 gives t = 70 and m =
// 30, so fq = 20 * 0.4 + 12 = 20; colour with sampling 0 scales that to 5, and a base entry of 16
// becomes (16 + 4) / 5 = 4.
int OvrJFIFGetQuantTbQuality(int nQuality, int nSampling, int nChannels, uint8_t* pLumaTable, uint8_t* pChromaTable) {
    JFIF_LOG(true, "In");
    JFIF_LOG(true, "In: nQuality=%d, nSampling=%d, nChannels=%d", nQuality, nSampling, nChannels);
    if (nQuality < 0 || nQuality > 100 || !pLumaTable || !pChromaTable) {
        JFIF_LOG(true, "Error!! Wrong parameters.");
        JFIF_LOG(true, "Out: MSGOut: %d", JTJMSG_WrongArg);
        return JTJMSG_WrongArg;
    }
    // t chooses the piece of the curve and m is the same scale starting at 0. The integer division
    // lets neighbouring qualities share a table: 0 and 1 both give t = 40.
    const int t = nQuality * 60 / 100 + 40;
    const int m = nQuality * 60 / 100;
    float fq;
    if (t < 51) fq = float(int(float(t) * 0.22f * 100.0f)) / 100.0f + 1.0f;
    else if (t < 76) fq = float(int(float(m - 10) * 0.4f * 100.0f)) / 100.0f + 12.0f;
    else if (t < 91) fq = float(int(float(m - 35) * 0.53333336f * 100.0f)) / 100.0f + 22.0f;
    else fq = float(int(float(m - 50) * 0.7f)) + 30.0f;
    float factor = 0.6f;
    if (nChannels == 3) factor = nSampling == 0 ? 0.25f : nSampling == 3 ? 0.8f : 0.43f;
    fq = fq * factor;
    const int bias = fq > 1.0f ? int(fq) - 1 : 0;
    for (int i = 0; i < 64; ++i) {
        pLumaTable[i] = uint8_t(Clamp(int(float(pLumQTb[i] + bias) / fq), 4, 255));
        pChromaTable[i] = uint8_t(Clamp(int(float(pChrQTb[i] + bias) / fq), 4, 255));
    }
    JFIF_LOG(true, "Out: MSGOut: %d", JTJMSG_Ok);
    return JTJMSG_Ok;
}

// Takes levels 0 to 15. Unlike the other two builders it can coarsen a table and lets entries go
// down to 1. Level 0 gives t = 21, s = 0.672 and fq of about 0.45, so a base entry of 16 becomes
// 35 before the last scaling.
int OvrJFIFGetQuantTbImva(int nQuality, uint8_t* pLumaTable, uint8_t* pChromaTable) {
    JFIF_LOG(true, "In");
    JFIF_LOG(true, "In: nQuality=%d", nQuality);
    if (nQuality < 0 || nQuality > 15 || !pLumaTable || !pChromaTable) {
        JFIF_LOG(true, "Error!! Wrong parameters.");
        JFIF_LOG(true, "Out: MSGOut: %d", JTJMSG_WrongArg);
        return JTJMSG_WrongArg;
    }
    const int t = nQuality * 78 / 15 + 21;
    float fq;
    if (t <= 50) {
        const float s = float(t) * 0.025f / 50.0f * 64.0f;
        fq = s * s;
    } else if (t <= 75) {
        fq = float(t - 50) * 0.045f / 25.0f * 32.0f + 1.0f;
    } else if (t <= 90) {
        fq = float(t - 75) * 1.5f / 15.0f * 20.0f + 1.44f;
    } else {
        fq = float(t - 90) * 6.0f / 10.0f * 12.0f + 31.44f;
    }
    const int bias = fq > 1.0f ? int(fq) - 1 : 0;
    // Keep the multiplication by the reciprocal. A direct division can round differently in single
    // precision, and the truncation would then turn that into an entry that is off by one.
    const float inverse = 1.0f / fq;
    const uint8_t* const bases[2] = {pLumQTb, pChrQTb};
    uint8_t* const tables[2] = {pLumaTable, pChromaTable};
    for (int which = 0; which < 2; ++which) {
        for (int k = 0; k < 64; ++k) {
            int q = int(float(bases[which][k] + bias) * inverse);
            const int p = ZzToOrg[k];
            if (p <= 6) q = int(float(q) * 0.9f + 0.5f);
            else if (p <= 15) q = int(float(q) * 0.95f + 0.5f);
            tables[which][k] = uint8_t(Clamp(q, 1, 255));
        }
    }
    JFIF_LOG(true, "Out: MSGOut: %d", JTJMSG_Ok);
    return JTJMSG_Ok;
}

// Counts the coding units (MCUs) of one strip, which is the restart interval when a marker stands
// between strips. For 24-bit colour with sampling 3, a width of 2480 and 128 lines, this is 155 *
// 8 = 1240. Monochrome ignores nSampling.
int OvrJFIFGetDRI(int nSampling, int nBitPerPixel, int nWidth, int nHeightStrip, int* pnDRI) {
    JFIF_LOG(true, "In");
    JFIF_LOG(true, "In: nSampling=%d, nBitPerPixel=%d, nWidth=%d, nHeightStrip=%d", nSampling, nBitPerPixel,
             nWidth, nHeightStrip);
    // The output pointer is tested here because a null pnDRI is itself one of the failures
    // reported this way.
    auto fail = [&](int code, const char* text) {
        if (pnDRI) *pnDRI = 0;
        JFIF_LOG(true, "%s", text);
        JFIF_LOG(true, "Out: MSGOut: %d", code);
        return code;
    };
    if (nBitPerPixel == 1) return fail(JTJMSG_NotSupport, "Error!! Function not support!");
    if ((nBitPerPixel != 8 && nBitPerPixel != 24) || nWidth < 1 || nHeightStrip < 1 || !pnDRI)
        return fail(JTJMSG_WrongArg, "Error!! Wrong parameters.");
    int mcuWidth = 8, mcuHeight = 8;
    if (nBitPerPixel == 24 && nSampling != 0) {
        switch (nSampling) {
        case 1: mcuWidth = 16; break;
        case 2: mcuHeight = 16; break;
        case 3: mcuWidth = mcuHeight = 16; break;
        default: return fail(JTJMSG_WrongArg, "Error!! Wrong parameters.");
        }
    }
    // A strip must end on a full MCU row, or the next one could not continue the page's grid. A
    // strip of 120 lines passes with units 8 lines high and fails with 16.
    if (nHeightStrip % mcuHeight != 0) return fail(JTJMSG_WrongArg, "Error!! Wrong parameters.");
    const long long n = (long long)((nWidth + mcuWidth - 1) / mcuWidth) * (nHeightStrip / mcuHeight);
    *pnDRI = n > 0x7FFFFFFF ? 0x7FFFFFFF : int(n);
    JFIF_LOG(true, "Out: pnDRI[0]=%d", *pnDRI);
    // The interval field of a JPEG file has 16 bits. A larger count is still left in *pnDRI, next
    // to the error code.
    if (n < 65536) {
        JFIF_LOG(true, "Out: MSGOut: %d", JTJMSG_Ok);
        return JTJMSG_Ok;
    }
    JFIF_LOG(true, "Error!! Invalid MCU count number.");
    JFIF_LOG(true, "Out: MSGOut: %d", JTJMSG_InvalidMCUCount);
    return JTJMSG_InvalidMCUCount;
}

}  // namespace ovrjfif
