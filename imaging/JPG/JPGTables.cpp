/*
 * Derives the codec's working tables from the raw tables of a JPEG header: scaled quantisation
 * multipliers, canonical Huffman codes with two lookup indexes, and a count of leading ones per
 * byte value. The Huffman build must run in order, since the leading-ones index and the fast table
 * are both read off the codes and lengths assigned first. Results go into records the caller owns,
 * and no state is kept between calls.
 */
#include "JPGJfif.h"

#include <cstring>

#include "core/ImvaDebug.h"
#include "JPG.h"

namespace imva {
namespace {

constexpr const char* kSrc = "JPGCommon";

}  // namespace

// Each entry is 16384 * s[row] * s[column], with s[0] = 1 and s[k] = sqrt(2) * cos(k * pi / 16),
// so the table is symmetric.
const int32_t aanscales[64] = {
    16384, 22725, 21407, 19266, 16384, 12873, 8867,  4520,  22725, 31521, 29692, 26722, 22725,
    17855, 12299, 6270,  21407, 29692, 27969, 25172, 21407, 16819, 11585, 5906,  19266, 26722,
    25172, 22654, 19266, 15137, 10426, 5315,  16384, 22725, 21407, 19266, 16384, 12873, 8867,
    4520,  12873, 17855, 16819, 15137, 12873, 10114, 6967,  3552,  8867,  12299, 11585, 10426,
    8867,  6967,  4799,  2446,  4520,  6270,  5906,  5315,  4520,  3552,  2446,  1247,
};

int jpgBuildQuantTb(int flag, JPGQuantTb* table, int fractionBits) {
    (void)flag;
    if (!table) {
        IMVA_LOG(0x80000001, kSrc, "MSGOut: %d\n", JPGMsg_WrongArg);
        return JPGMsg_WrongArg;
    }
    // Adding half a unit rounds to nearest: value 12 at index 1 with 12 bits gives (272700 + 2048)
    // >> 12 = 67, where truncation gives 66. Zero bits need the separate case, as a shift by -1 is
    // undefined.
    const int32_t half = fractionBits > 0 ? int32_t{1} << (fractionBits - 1) : 0;
    for (int i = 0; i < 64; ++i)
        table->lMultiplier[i] = (table->byValue[i] * aanscales[i] + half) >> fractionBits;
    IMVA_LOG(0x80000004, kSrc, "MSGOut: %d\n", JPGMsg_Ok);
    return JPGMsg_Ok;
}

int jpgSortHuffTb(JPGHuffTb* table) {
    if (!table) {
        IMVA_LOG(0x80000001, kSrc, "Error!!MSGOut: %d\n", JPGMsg_WrongArg);
        return JPGMsg_Ok;
    }
    const int count = table->nCount < 0 ? 0 : (table->nCount > 256 ? 256 : table->nCount);
    table->byFirst[0] = 0;
    // For counts up to 255, a number of leading ones that no code has keeps the count, an index
    // just past the last code.
    for (int n = 1; n <= 16; ++n) table->byFirst[n] = static_cast<uint8_t>(table->nCount);
    int previous = -1;
    for (int i = 0; i < count; ++i) {
        const int length = table->byLengths[i];
        // Bits are read from the top of the code; 110 with length 3 gives 2. The length bound ends
        // the scan on an all-ones code.
        int n = 0;
        while (n < length && ((table->wCodes[i] >> (length - 1 - n)) & 1)) ++n;
        // Canonical codes ascend, so equal leading-ones counts are adjacent and only a change is
        // recorded. Codes 00, 01, 10, 110 give byFirst 0, 2, 3 and then 4 throughout.
        if (n != previous) table->byFirst[n] = static_cast<uint8_t>(i);
        previous = n;
    }
    IMVA_LOG(0x80000004, kSrc, "MSGOut: %d, Return: JPGMsg_Ok\n", JPGMsg_Ok);
    return JPGMsg_Ok;
}

int jpgBuildHuffTb(JPGHuffTb* table) {
    if (!table) {
        IMVA_LOG(0x80000001, kSrc, "Error!!MSGOut: %d\n", JPGMsg_WrongArg);
        return JPGMsg_Ok;
    }
    table->wCodes[0] = 0;
    memset(table->byFast, 255, sizeof table->byFast);
    table->nShortCount = 0;
    const int count = table->nCount > 256 ? 256 : table->nCount;
    if (count <= 0) {
        jpgSortHuffTb(table);
        return JPGMsg_Ok;
    }
    int index = 0;
    uint32_t code = 0;
    for (int length = 1; length <= 16 && index < count; ++length) {
        // Codes count up within a length and double on the step to the next: two codes of length 2
        // are 00 and 01, then 2 << 1 makes the first of length 3 100.
        for (int i = 0; i < table->byBits[length - 1] && index < count; ++i, ++index, ++code) {
            table->wCodes[index] = static_cast<uint16_t>(code);
            table->byLengths[index] = static_cast<uint8_t>(length);
        }
        code <<= 1;
    }
    jpgSortHuffTb(table);
    // Lengths never decrease, so the first code above 8 bits ends the loop. A short code fills
    // every byte value it begins: 100 covers 128 to 159.
    for (int i = 0; i < index && table->byLengths[i] <= 8; ++i) {
        const int length = table->byLengths[i];
        const uint32_t first = uint32_t{table->wCodes[i]} << (8 - length);
        const uint32_t span = uint32_t{1} << (8 - length);
        /* Codes that overrun their length (damaged counts) get no entry. */
        if (first + span > 256) continue;
        memset(table->byFast + first, i, span);
        table->nShortCount = i + 1;
    }
    IMVA_LOG(0x80000004, kSrc, "MSGOut: %d, Return: JPGMsg_Ok\n", JPGMsg_Ok);
    return JPGMsg_Ok;
}

int jpgBuildZeroPositionTable(int flag, uint8_t* table) {
    if (flag) return JPGMsg_Ok;
    if (!table) {
        IMVA_LOG(0x80000001, kSrc, "Error!!MSGOut: %d\n", JPGMsg_WrongArg);
        return JPGMsg_Ok;
    }
    // Bytes with k leading ones form one run: k = 1 starts at 128 and is 64 long, k = 7 is 254
    // alone. The runs cover 0 to 254, leaving 255 for the next line.
    for (int k = 0; k < 8; ++k) memset(table + (255 - (255 >> k)), k, size_t{1} << (7 - k));
    table[255] = 255;
    IMVA_LOG(0x80000004, kSrc, "MSGOut: %d, Return: JPGMsg_Ok\n", JPGMsg_Ok);
    return JPGMsg_Ok;
}

}  // namespace imva
