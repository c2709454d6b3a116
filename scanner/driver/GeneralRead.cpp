/* The read tags of the general operation. */
#include <cstring>
#include <vector>

#include "BuildGeneration.h"
#include "ByteOrder.h"
#include "CScanner.h"
#include "GeneralOperation.h"
#include "IoObject.h"
#include "OvrDrvStatus.h"
#include "dbg.h"

namespace ovrdrv {

namespace {

// Bounds a length that comes from the caller (tag 30) or the device (tag 38) before it sizes a
// buffer.
constexpr uint32_t kMaxListRead = 1u << 20;

/* Inquiry and extension bytes as the gates read them. */
struct Gates {
    uint8_t q[kInquirySize];
    // Stays zero unless the inquiry data announces an extension, so every extBit gate is closed
    // without one.
    uint8_t ext[8] = {};
    bool bit(uint32_t byte, int n) const { return (q[byte] >> n) & 1; }
    bool extBit(int n) const { return (ext[6] >> n) & 1; }
};

/* The overscan value of a tag pair: (w & 0x3FFF) x optical / base
 * resolution for the form the tag reads. */
uint16_t Overscan(const Gates& g, uint32_t at, bool zeroForm) {
    const uint16_t w = Be16(g.q + at);
    // The top two bits choose the form: 1 serves both tags of a pair, 0 only the tag that passes
    // zeroForm, and anything else gives 0. With w = 0x4064, optical 600 and base 300, the form is
    // 1 and the result 100 x 600 / 300 = 200.
    const uint32_t form = w >> 14;
    const uint32_t base = Be16(g.q + 16);
    if (!(form == 1 || (form == 0 && zeroForm)) || base == 0) return 0;
    return uint16_t(uint32_t(w & 0x3FFF) * Be16(g.q + 58) / base);
}

// The sixteen counts of a Huffman table add up to the number of its value bytes. The cap keeps a
// table copy at 256 bytes: sixteen counts of 20 add up to 320 and give 256.
uint32_t CountSum(const uint8_t* counts) {
    uint32_t n = 0;
    for (int i = 0; i < 16; ++i) n += counts[i];
    return n < 256 ? n : 256;
}

// Takes the 7 header bytes off a reported total; a total below 7 gives 0 instead of wrapping
// round.
uint32_t Minus7(uint32_t v) { return v >= 7 ? v - 7 : 0; }

}  // namespace

// A 0 from here makes dataSize 0 in GeneralRead, so nothing is written to the caller's buffer,
// though a command may still go out.
uint32_t ElementSize(uint32_t dataType) {
    static const uint8_t kSizes[14] = {1, 2, 4, 8, 1, 2, 4, 1, 1, 2, 4, 8, 4, 8};
    return dataType >= 2 && dataType <= 15 ? kSizes[dataType - 2] : 0;
}

void FixTableRecord(uint8_t* record, bool toHost) {
    auto fix = [toHost](uint8_t* p) { toHost ? ToHost16(p) : ToDevice16(p); };
    fix(record);
    if (record[2] != 1) return;
    // Byte 3 is a length in bytes. Its maximum, 255, gives 127 values, the last at offsets 258 and
    // 259, the end of the record.
    const uint32_t values = record[3] / 2u;
    for (uint32_t i = 0; i < values && 6 + 2 * i + 2 <= 260; ++i) fix(record + 6 + 2 * i);
}

// The list is a group count, then per group an entry count, then per entry a pair count followed
// by 8 bytes a pair. The counts are single bytes and need no conversion, so the walk is the same
// in both directions. Conversion is in place: on false, earlier entries are already changed and
// the list must be discarded.
bool FixNestedList(uint8_t* list, uint32_t size, bool toHost) {
    if (size < 1) return false;
    uint32_t at = 1;
    for (uint32_t group = 0; group < list[0]; ++group) {
        if (at >= size) return false;
        const uint32_t entries = list[at++];
        for (uint32_t e = 0; e < entries; ++e) {
            if (at >= size) return false;
            const uint32_t pairs = list[at++];
            // Checked before any pair is touched. The bytes 1, 1, 1 and one pair make size 11: at
            // is 3 here, and 3 + 8 just fits.
            if (uint64_t(at) + uint64_t(pairs) * 8 > size) return false;
            for (uint32_t i = 0; i < pairs * 2; ++i, at += 4) toHost ? ToHost32(list + at) : ToDevice32(list + at);
        }
    }
    return true;
}

// Each tag either leaves a small value in result for the shared copy at the end, or copies a
// larger block itself and leaves valueLength 0. A closed gate gives true and zeros for tags up to
// 28, but a parameter error from tag 29 on. With data null the commands still run and nothing is
// copied.
bool GeneralRead(CScannerManagerScannerItem* item, uint32_t tag, uint32_t dataType, uint32_t count, uint8_t* data) {
    if (kGeneralOperationOwnLines)
        ovrshared::DbgPrintf(1, "GeneralRead:Tag %d,DataType %d, Count%d", int(tag), int(dataType), int(count));
    Gates g;
    item->pScanner->GetInquiryData(g.q);
    if (g.q[125] & 0x80) item->pScanner->GetInquiryDataEAT(g.ext);
    // Multiplied in 64 bits and then clamped, so a huge count cannot wrap to a small size. The
    // caller's buffer must hold this many bytes.
    const uint64_t wanted = uint64_t(ElementSize(dataType)) * count;
    const uint32_t dataSize = wanted > 0x7FFFFFF0u ? 0x7FFFFFF0u : uint32_t(wanted);
    // Cleared before any gate is tested, so a tag that yields nothing leaves zeros, not old
    // contents.
    if (data && dataSize) std::memset(data, 0, dataSize);
    if (tag > kLastGeneralReadTag) return true;
    uint8_t result[128] = {};
    uint32_t valueLength = 0;
    // No transport status exists for a refusal made here, so the item's status is set directly.
    auto denied = [item]() {
        item->dwStatus = int32_t(kParameterCheckError);
        return false;
    };
    auto read = [item](uint8_t* buffer, uint32_t length, uint16_t code) {
        return ReadIOCommand(item, buffer, length, code);
    };
    auto put16 = [&](uint16_t v) {
        std::memcpy(result, &v, 2);
        valueLength = 2;
    };
    auto put32 = [&](uint32_t v) {
        std::memcpy(result, &v, 4);
        valueLength = 4;
    };
    const JpegTableBlock& j = item->JpegTables;
    // Copies straight to the caller because a value table can reach 256 bytes and result holds
    // 128; the zeroed valueLength then stops the final copy from repeating it.
    auto table = [&](const uint8_t* bytes, uint32_t n) {
        std::memcpy(result, bytes, n < sizeof result ? n : sizeof result);
        valueLength = n;
        if (data) std::memcpy(data, bytes, n < dataSize ? n : dataSize);
        valueLength = 0;  // already copied
    };
    switch (tag) {
    case 1:
    case 2:
        // Both tags read the same word; the odd one also accepts form 0. The pairs up to tag 8
        // follow the same pattern.
        if (g.bit(91, 0)) put16(Overscan(g, 80, tag == 1));
        break;
    case 3:
    case 4:
        if (g.bit(91, 0)) put16(Overscan(g, 82, tag == 3));
        break;
    case 5:
    case 6:
        if (g.bit(91, 1)) put16(Overscan(g, 84, tag == 5));
        break;
    case 7:
    case 8:
        if (g.bit(91, 1)) put16(Overscan(g, 86, tag == 7));
        break;
    case 9: table(j.bDQT_Y, 64); break;
    case 10: table(j.bDQT_C, 64); break;
    case 11: table(j.bDHT_Y_AC_L, 16); break;
    case 12: table(j.bDHT_Y_AC_V, CountSum(j.bDHT_Y_AC_L)); break;
    case 13: table(j.bDHT_Y_DC_L, 16); break;
    case 14: table(j.bDHT_Y_DC_V, CountSum(j.bDHT_Y_DC_L)); break;
    case 15: table(j.bDHT_C_AC_L, 16); break;
    case 16: table(j.bDHT_C_AC_V, CountSum(j.bDHT_C_AC_L)); break;
    case 17: table(j.bDHT_C_DC_L, 16); break;
    case 18: table(j.bDHT_C_DC_V, CountSum(j.bDHT_C_DC_L)); break;
    case 20:
    case 21:
    case 23:
        // These tags report the capability bit itself without a command; bits 6 and 5 also gate
        // tags 22 and 24.
        result[0] = g.bit(96, tag == 20 ? 7 : tag == 21 ? 6 : 5) ? 1 : 0;
        valueLength = 1;
        break;
    case 22:
    case 24: {
        if (!g.bit(96, tag == 22 ? 6 : 5)) break;
        uint8_t packet[7] = {};
        if (!read(packet, sizeof packet, 0x9D)) return false;
        if (tag == 22) put16(Be16(packet + 4));
        else {
            result[0] = packet[6];
            valueLength = 1;
        }
        break;
    }
    case 25: {
        if (!g.bit(96, 4)) break;
        uint8_t packet[20] = {};
        if (!read(packet, sizeof packet, 0xE0)) return false;
        // Only the 32-bit value at 4 and the 16-bit value at 8 change order; the remaining ten
        // bytes are passed on as received.
        ToHost32(packet + 4);
        ToHost16(packet + 8);
        std::memcpy(result, packet + 4, 16);
        valueLength = 16;
        break;
    }
    case 26: {
        if (!g.bit(96, 4)) break;
        uint8_t packet[265] = {};
        if (!read(packet, sizeof packet, 0xE1)) return false;
        FixTableRecord(packet + 5, true);
        if (data) std::memcpy(data, packet + 5, dataSize < 260 ? dataSize : 260);
        break;
    }
    case 27: {
        // Only whole records are accepted, since the loop below converts 260 bytes at a time. A
        // dataSize of 520 reads 527 bytes: 7 of header and two records.
        if (!g.bit(96, 4) || dataSize == 0 || dataSize % 260 != 0) break;
        std::vector<uint8_t> packet(size_t(dataSize) + 7);
        if (!read(packet.data(), uint32_t(packet.size()), 0xE2)) return false;
        for (uint32_t at = 0; at < dataSize; at += 260) FixTableRecord(packet.data() + 7 + at, true);
        if (data) std::memcpy(data, packet.data() + 7, dataSize);
        break;
    }
    case 28: {
        // This list lies inside the inquiry data, so no command is sent; an offset of 0 or past
        // the end means no list.
        const uint32_t offset = Be16(g.q + 48);
        if (offset == 0 || offset >= kInquirySize) break;
        uint32_t entries = g.q[offset];
        const uint32_t room = (kInquirySize - offset - 1) / 6;
        // The entry count is cut to what fits between the offset and the end of the inquiry data,
        // which keeps the copy below in bounds.
        if (entries > room) entries = room;
        std::vector<uint8_t> list(g.q + offset + 1, g.q + offset + 1 + 6 * entries);
        for (uint32_t e = 0; e < entries; ++e) ToHost32(list.data() + 6 * e + 2);
        if (data && !list.empty()) std::memcpy(data, list.data(), dataSize < list.size() ? dataSize : list.size());
        break;
    }
    case 29: {
        if (!g.bit(97, 3) || !g.bit(120, 2)) return denied();
        uint8_t packet[7] = {};
        if (!read(packet, sizeof packet, 0xF0)) return false;
        // The total at byte 3 includes the header, so 107 gives 100, the count to pass to tag 30
        // for the same data code.
        put32(Minus7(Be32(packet + 3)));
        break;
    }
    case 30: {
        if (!g.bit(97, 3) || !g.bit(120, 2)) return denied();
        // The read is sized by count, not dataSize, so count is checked before the allocation.
        if (count > kMaxListRead) return denied();
        std::vector<uint8_t> packet(size_t(count) + 7);
        if (!read(packet.data(), uint32_t(packet.size()), 0xF0)) return false;
        // Offsets count from the packet start, header included; the size tests keep a short
        // request from converting past its end.
        if (packet.size() >= 12) ToHost32(packet.data() + 8);
        if (packet.size() >= 16) ToHost32(packet.data() + 12);
        for (size_t at = 16; at + 2 <= packet.size(); at += 3) ToHost16(packet.data() + at);
        if (data) std::memcpy(data, packet.data() + 7, count < dataSize ? count : dataSize);
        break;
    }
    case 31: {
        if (!g.bit(120, 3)) return denied();
        uint8_t packet[32] = {};
        if (!read(packet, sizeof packet, 0xD5)) return false;
        for (int i = 0; i < 14; ++i) ToHost16(packet + 4 + 2 * i);
        std::memcpy(result, packet + 4, 28);
        valueLength = 28;
        break;
    }
    case 32: {
        if (!g.bit(97, 2)) return denied();
        uint8_t packet[9] = {};
        if (!read(packet, sizeof packet, 0x20F)) return false;
        result[0] = packet[7];
        result[1] = packet[8];
        valueLength = 2;
        break;
    }
    case 34: {
        if (!g.bit(97, 2)) return denied();
        uint8_t packet[11] = {};
        if (!read(packet, sizeof packet, 0x210)) return false;
        put32(Be32(packet + 7));
        break;
    }
    case 35:
    case 36:
    case 37: {
        if (!g.extBit(tag == 35 ? 5 : 4)) return denied();
        uint8_t packet[8] = {};
        if (!read(packet, sizeof packet, tag == 35 ? 0x9E : tag == 36 ? 0x8D : 0x8E)) return false;
        // Tags 37 and 38 use the same code: 37 gives the list's length without the header, 38 the
        // list itself.
        if (tag == 37) put32(Minus7(Be32(packet + 3)));
        else {
            std::memcpy(result, packet + 4, 4);
            valueLength = 4;
        }
        break;
    }
    case 38: {
        if (!g.extBit(4)) return denied();
        uint8_t head[8] = {};
        // The header is read first to learn the total; the second read then fetches header and
        // list together.
        if (!read(head, sizeof head, 0x8E)) return false;
        const uint32_t total = Be32(head + 3);
        // At least one list byte must follow the header, because FixNestedList starts from the
        // group count.
        if (total < 8 || total > kMaxListRead) return denied();
        std::vector<uint8_t> packet(total);
        if (!read(packet.data(), total, 0x8E)) return false;
        // Runs before the copy, so a list with bad counts never reaches the caller, whose buffer
        // stays zeroed.
        if (!FixNestedList(packet.data() + 7, total - 7, true)) return denied();
        if (data) std::memcpy(data, packet.data() + 7, total - 7 < dataSize ? total - 7 : dataSize);
        break;
    }
    default: break;
    }
    // Clipped to the caller's size: a 4-byte value with dataSize 2 delivers its first two bytes in
    // host order.
    if (data && valueLength) std::memcpy(data, result, valueLength < dataSize ? valueLength : dataSize);
    return true;
}

}  // namespace ovrdrv
