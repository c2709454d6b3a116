/* Tagged reads and sends of device information: values the driver holds are
 * answered from its records, the rest travel as data type 0xD2 with the tag
 * as qualifier, converted per element between host and device order. */
#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "ByteOrder.h"
#include "InquiryData.h"
#include "IoObject.h"
#include "NvmIo.h"
#include "OvrDriverState.h"
#include "OvrLLD.h"
#include "dbg.h"
#include "ovrobj.h"

namespace ovrlld {

using namespace ovrshared;

uint32_t ReadIOCommand(IoObject* io, uint8_t* buffer, uint32_t length, uint8_t dataType, uint16_t qualifier,
                       uint32_t* shortStatus, uint32_t* longCode) {
    *shortStatus = 0;
    *longCode = 0;
    if (!io) {
        *shortStatus = 250;
        *longCode = kLongSystemError;
        return 0;
    }
    const bool ok = io->IoLockStart() && io->Read(buffer, length, dataType, qualifier, 0);
    if (!ok) {
        *shortStatus = io->GetStatus();
        *longCode = io->dwErrorCode;
    }
    io->IoLockEnd();
    return ok ? 1 : 0;
}

uint32_t SendIOCommand(IoObject* io, const uint8_t* buffer, uint32_t length, uint8_t dataType, uint16_t qualifier,
                       uint32_t* shortStatus, uint32_t* longCode) {
    *shortStatus = 0;
    *longCode = 0;
    if (!io) {
        *shortStatus = 250;
        *longCode = kLongSystemError;
        return 0;
    }
    const bool ok = io->IoLockStart() && io->Send(buffer, length, dataType, qualifier);
    if (!ok) {
        *shortStatus = io->GetStatus();
        *longCode = io->dwErrorCode;
    }
    io->IoLockEnd();
    return ok ? 1 : 0;
}

namespace {

constexpr uint8_t kTaggedDataType = 0xD2;
constexpr uint32_t kLongRecordSize = 260;

uint32_t ElementSize(DDS_DATA_TYPE type) {
    switch (type) {
    case 2: case 6: case 9: case 10: return 1;
    case 3: case 7: case 11: return 2;
    case 4: case 8: case 12: case 14: return 4;
    case 5: case 13: case 15: return 8;
    default: return 0;
    }
}

/* Converts every element between host and device order (the same swap). */
void ConvertElements(uint8_t* data, uint32_t size, DDS_DATA_TYPE type) {
    const uint32_t element = ElementSize(type);
    for (uint32_t at = 0; element > 1 && at + element <= size; at += element) {
        if (element == 2) {
            DeviceToHostWORDPtr(data + at);
        } else if (element == 4) {
            DeviceToHostDWORDPtr(data + at);
        } else if (type == 15) {
            DeviceToHostQWORDPtr(data + at);
        } else {
            DeviceToHostDWORDPtr(data + at);
            DeviceToHostDWORDPtr(data + at + 4);
        }
    }
}

const uint8_t* Inquiry() { return reinterpret_cast<const uint8_t*>(&InquiryData); }
uint16_t InquiryWord(size_t offset) { return Be16(Inquiry() + offset); }
bool InquiryBit(size_t offset, uint8_t mask) { return Inquiry()[offset] & mask; }
bool EndorserAttached() { return bEndorserStatus == 1; }

/* A device read of a tag; a failure leaves the buffer zero and the status
 * pair set, so that the caller can tell it from a real zero. */
bool TagRead(uint8_t* buffer, uint32_t length, uint8_t type, uint16_t qualifier) {
    uint32_t shortStatus, longCode;
    if (ReadIOCommand(pIo, buffer, length, type, qualifier, &shortStatus, &longCode)) return true;
    std::memset(buffer, 0, length);
    SetStatusPair(shortStatus, longCode);
    return false;
}

/* A device send of a tag; a failure fails the call with the transport's pair. */
void TagSend(const uint8_t* buffer, uint32_t length, uint8_t type, uint16_t qualifier) {
    uint32_t shortStatus, longCode;
    if (!SendIOCommand(pIo, buffer, length, type, qualifier, &shortStatus, &longCode))
        ThrowStatus(shortStatus, longCode);
}

void EndorserPass(const uint8_t* block, uint8_t* data, uint32_t readLength, uint32_t writeLength) {
    IoClaim claim(pIo);
    if (!pIo->EndoserDoIo(block, data, readLength, writeLength)) throw false;
}

/* The 16-bit words of a 260-byte record: the first, and byte 3 / 2 words
 * from byte 6. */
void ConvertLongRecord(uint8_t* record, bool words) {
    DeviceToHostWORDPtr(record);
    if (!words) return;
    for (uint32_t w = 0; w < record[3] / 2u; ++w) DeviceToHostWORDPtr(record + 6 + 2 * w);
}

uint32_t TableValues(const uint8_t* lengths) {
    uint32_t n = 0;
    for (int i = 0; i < 16; ++i) n += lengths[i];
    return std::min<uint32_t>(n, 256);
}

struct JpegTable {
    uint16_t tag;
    uint8_t* table;
    const uint8_t* lengths;  // null: a fixed size
    uint32_t size;
};

const JpegTable kJpegTables[] = {
    {0x4001, bDQT_Y, nullptr, 64},          {0x4002, bDQT_C, nullptr, 64},
    {0x4003, bDHT_Y_AC_L, nullptr, 16},     {0x4004, bDHT_Y_AC_V, bDHT_Y_AC_L, 0},
    {0x4005, bDHT_Y_DC_L, nullptr, 16},     {0x4006, bDHT_Y_DC_V, bDHT_Y_DC_L, 0},
    {0x4007, bDHT_C_AC_L, nullptr, 16},     {0x4008, bDHT_C_AC_V, bDHT_C_AC_L, 0},
    {0x4009, bDHT_C_DC_L, nullptr, 16},     {0x400A, bDHT_C_DC_V, bDHT_C_DC_L, 0},
    {0x400B, &bEnableMicr, nullptr, 1},
};

const JpegTable* FindTable(uint16_t tag) {
    for (const JpegTable& t : kJpegTables)
        if (t.tag == tag) return &t;
    return nullptr;
}

uint32_t TableSize(const JpegTable& t) { return t.lengths ? TableValues(t.lengths) : t.size; }

/* Answers of the read tags into the caller's cleared target. */
class Reader {
public:
    Reader(uint8_t* target, uint32_t size) : target_(target), size_(size) {}

    void Bytes(const void* data, uint32_t length) { std::memcpy(target_, data, std::min(length, size_)); }
    void Byte(uint32_t value) {
        const uint8_t b = uint8_t(value);
        Bytes(&b, 1);
    }
    void Word(uint32_t value) {
        const uint16_t w = uint16_t(value);
        Bytes(&w, 2);
    }
    void DWord(uint32_t value) { Bytes(&value, 4); }
    /* The text of `length` bytes without trailing spaces, terminated; at most
     * 15 characters. */
    void Text(const uint8_t* text, uint32_t length) {
        char s[16] = {};
        uint32_t n = std::min<uint32_t>(length, 15);
        std::memcpy(s, text, n);
        while (n && (s[n - 1] == ' ' || s[n - 1] == '\0')) s[--n] = '\0';
        if (n) Bytes(s, n + 1);
    }
    /* A word of the inquiry record, or 120 / 0 by the inquiry bit when 0. */
    void Overscan(size_t wordOffset, size_t bitOffset, uint8_t mask) {
        uint16_t w = wordOffset ? InquiryWord(wordOffset) : 0;
        if (w == 0) w = InquiryBit(bitOffset, mask) ? 120 : 0;
        Word(w);
    }
    uint8_t* target() { return target_; }
    uint32_t size() const { return size_; }

private:
    uint8_t* target_;
    uint32_t size_;
};

void GenericRead(uint16_t tag, DDS_DATA_TYPE type, Reader& r) {
    if (!InquiryBit(128, 0x08) || r.size() == 0) return;
    if (TagRead(r.target(), r.size(), kTaggedDataType, tag)) ConvertElements(r.target(), r.size(), type);
}

/* Indexed 32-byte records: a byte count, then 33 bytes per record. */
void ReadIndexedRecords(Reader& r) {
    const uint32_t count = Inquiry()[92];
    std::vector<uint8_t> answer(4 + 33 * count, 0);
    const uint32_t bytes = 33 * count;
    std::memcpy(answer.data(), &bytes, 4);
    for (uint32_t i = 0; i < count; ++i) {
        uint8_t* out = answer.data() + 4 + 33 * i;
        out[0] = uint8_t(i + 1);
        uint8_t record[32] = {};
        if (!TagRead(record, sizeof record, 0xB3, uint16_t(i))) continue;
        const uint16_t value = Be16(record);
        std::memcpy(out + 1, &value, 2);
        std::memcpy(out + 3, record + 2, 3);
    }
    r.Bytes(answer.data(), uint32_t(answer.size()));
}

/* 16-byte records of eight words. */
void ReadWordRecords(Reader& r, uint8_t type) {
    if (!TagRead(r.target(), r.size(), type, 1)) return;
    for (uint32_t at = 0; at + 16 <= r.size(); at += 16)
        for (int w = 0; w < 8; ++w) DeviceToHostWORDPtr(r.target() + at + 2 * w);
}

void LowByteWord(Reader& r, uint8_t type) {
    uint8_t data[2] = {};
    if (TagRead(data, sizeof data, type, 0)) r.Word(Be16(data) & 0xFF);
}

}  // namespace

uint32_t GeneralRead(uint16_t tag, DDS_DATA_TYPE type, uint16_t count, void* target) {
    const uint32_t size = ElementSize(type) * count;
    DbgPrintf(1, "GeneralRead:Tag %d,DataType %d, Count%d", tag, int(type), count);
    if (!target) return 1;
    std::memset(target, 0, size);
    Reader r(static_cast<uint8_t*>(target), size);
    const uint8_t* q = Inquiry();
    const uint8_t* e = EndorserInquiryData;
    switch (tag) {
    case 1: r.Overscan(138, 94, 0x04); break;
    case 2: r.Overscan(0, 94, 0x04); break;
    case 3: r.Overscan(134, 94, 0x04); break;
    case 4: r.Overscan(0, 94, 0x04); break;
    case 5: r.Overscan(140, 128, 0x10); break;
    case 6: r.Overscan(0, 128, 0x10); break;
    case 7: r.Overscan(136, 128, 0x10); break;
    case 8: r.Overscan(0, 128, 0x10); break;
    case 10: r.Text(q + 16, 16); break;
    case 11: {
        const uint32_t value = uint32_t(q[130]) << 16 | InquiryWord(131);
        const uint16_t limit = InquiryWord(87);
        if (limit != 0xFFFF && limit < value) r.DWord(value);
        else GenericRead(tag, type, r);
        break;
    }
    case 12: r.Byte(!pIo || !pIo->IsMicrOK() ? 0 : pIo->GetMicrStatus() == 0 ? 1 : 2); break;
    case 13: r.Word(InquiryWord(144)); break;
    case 14: r.Byte(q[146]); break;
    case 15: r.Byte(bEndorserStatus); break;
    case 16: r.Text(e + 16, 16); break;
    case 17: r.Text(e + 32, 4); break;
    case 18: r.Byte(bImprinterStatus); break;
    case 19: r.Word(InquiryWord(151)); break;
    case 21: r.Byte(q[156] >> 5 & 0x03); break;
    case 22: r.Byte(e[42] & 0x01); break;
    case 23: r.Word(Be16(e + 50)); break;
    case 24: r.Byte(q[155] >> 2 & 0x0F); break;
    case 25: {
        uint8_t value = 0;
        if (TagRead(&value, 1, 0xAC, kDefaultQualifier)) r.Byte(value);
        break;
    }
    case 26: r.Byte(q[155] >> 7); break;
    case 27: {
        uint8_t record[64] = {};
        if (TagRead(record, sizeof record, 0xAD, kDefaultQualifier)) r.Bytes(record + 17, 8);
        break;
    }
    case 30: r.Byte(q[157] >> 5 & 1); break;
    case 37: r.Byte(q[157] >> 3 & 1); break;
    case 38: r.Byte(q[157] >> 1 & 1); break;
    case 39: ReadIndexedRecords(r); break;
    case 40: r.Byte(q[158] >> 7); break;
    case 50: {
        const bool locked = IsValidOvraCriticalSection(&csScanningStatus);
        if (locked) EnterOvraCriticalSection(&csScanningStatus);
        const uint16_t angle = bSkewAngle[0];
        std::memmove(bSkewAngle, bSkewAngle + 1, sizeof bSkewAngle - sizeof bSkewAngle[0]);
        bSkewAngle[kSkewAngleQueueSize - 1] = 0xFFFF;
        if (locked) LeaveOvraCriticalSection(&csScanningStatus);
        r.Word(angle);
        break;
    }
    case 51:
        if (InquiryBit(159, 0x10)) {
            uint8_t data[16] = {};
            if (TagRead(data, sizeof data, 0x6E, 0)) {
                DeviceToHostDWORDPtr(data);
                DeviceToHostWORDPtr(data + 4);
                r.Bytes(data, sizeof data);
            }
        }
        break;
    case 52:
        if (InquiryBit(159, 0x10)) {
            uint8_t record[kLongRecordSize] = {};
            if (TagRead(record, sizeof record, 0x6E, 1)) {
                ConvertLongRecord(record, true);
                r.Bytes(record, sizeof record);
            }
        }
        break;
    case 53:
        if (!InquiryBit(159, 0x10) || size % kLongRecordSize) return 0;
        if (TagRead(r.target(), size, 0x6E, 2))
            for (uint32_t at = 0; at < size; at += kLongRecordSize) ConvertLongRecord(r.target() + at, true);
        break;
    case 54: if (InquiryBit(159, 0x02)) LowByteWord(r, 0x51); break;
    case 55: if (InquiryBit(159, 0x02) && size) ReadWordRecords(r, 0x51); break;
    case 56: if (InquiryBit(159, 0x02)) LowByteWord(r, 0x50); break;
    case 57: if (InquiryBit(159, 0x02) && size) ReadWordRecords(r, 0x50); break;
    case 66: r.Word(Be16(e + 36)); break;
    case 86: r.Byte(InquiryBit(164, 0x20) ? 1 : 0); break;
    case 87:
        if (InquiryBit(164, 0x20)) {
            uint8_t data[2] = {};
            if (TagRead(data, sizeof data, 0xAD, 5)) r.Word(Be16(data));
        }
        break;
    case 88:
        if (EndorserAttached() && (e[42] & 0x40)) {
            static const uint8_t kBlock[kCommandBlockSize] = {0x28, 0, 0x50, 0, 0, 0, 0, 0, 0x01, 0};
            uint8_t value = 0;
            if (RunExport(pIo, [&value] { EndorserPass(kBlock, &value, 1, 0); })) r.Byte(value);
        }
        break;
    case 89: r.Byte(EndorserAttached() ? e[42] >> 6 & 1 : 0); break;
    case 94: r.Byte(q[164] >> 3 & 1); break;
    default:
        if (const JpegTable* t = FindTable(tag)) r.Bytes(t->table, TableSize(*t));
        else GenericRead(tag, type, r);
        break;
    }
    return 1;
}

uint32_t GeneralSend(uint16_t tag, DDS_DATA_TYPE type, uint16_t count, void* source) {
    const uint32_t size = ElementSize(type) * count;
    DbgPrintf(1, "GeneralSend:Tag %d,DataType %d, Count%d", tag, int(type), count);
    uint8_t* data = static_cast<uint8_t*>(source);
    return RunExport(pIo, [&] {
        if (!data && size) RejectParameter();
        const uint8_t* e = EndorserInquiryData;
        if (const JpegTable* t = FindTable(tag)) {
            std::memcpy(t->table, data, std::min(size, TableSize(*t)));
            if (tag == 0x400B && size) DbgPrintf(1, "Send Enable Micr data=%d", bEnableMicr);
            return;
        }
        switch (tag) {
        case 0x400C: {
            uint8_t* copy = new uint8_t[std::max<uint32_t>(size, 1)];
            std::memcpy(copy, data, size);
            delete[] pDriverParameterImprinter_PageSettingParameter;
            pDriverParameterImprinter_PageSettingParameter = copy;
            wDriverParameterImprinter_PageSettingparameter_Num = uint16_t(size);
            DbgPrintf(1, "Send Endorser Page Setting Parameters Num=%d", int(size));
            return;
        }
        case 0x400D:
            if (size) TagSend(data, 1, 0xAC, 0);
            return;
        case 0x4012: {
            if (size < 4) RejectParameter();
            uint32_t bytes;
            std::memcpy(&bytes, data, 4);
            if (bytes == 0) return;
            if (bytes % 33 || bytes / 33 != Inquiry()[92] || bytes > size - 4) RejectParameter();
            for (uint32_t i = 0; i < bytes / 33; ++i)
                if (data[4 + 33 * i] != i + 1) RejectParameter();
            for (uint32_t i = 0; i < bytes / 33; ++i) {
                const uint8_t* in = data + 4 + 33 * i;
                uint8_t record[32] = {};
                uint16_t value;
                std::memcpy(&value, in + 1, 2);
                PutBE16(record, value);
                std::memcpy(record + 2, in + 3, 3);
                TagSend(record, sizeof record, 0xB3, uint16_t(in[0] - 1));
            }
            return;
        }
        case 0x4017:
        case 0x4018:
        case 0x4019: {
            if (!InquiryBit(159, 0x10)) return;
            const uint32_t most = tag == 0x4017 ? 16 : tag == 0x4018 ? 2 : kLongRecordSize;
            uint8_t record[kLongRecordSize] = {};
            const uint32_t length = std::min(size, most);
            std::memcpy(record, data, length);
            if (tag == 0x4017) DeviceToHostDWORDPtr(record);
            else if (tag == 0x4018) DeviceToHostWORDPtr(record);
            else ConvertLongRecord(record, record[2] == 1);
            TagSend(record, length, 0x6E, uint16_t(tag - 0x4017));
            return;
        }
        case 0x401B:
            if (!InquiryBit(159, 0x02)) throw StatusPairFilled{};
            if (size >= 2) DeviceToHostWORDPtr(data);
            for (uint32_t at = 2; at + 14 <= size; at += 14)
                for (int w = 0; w < 7; ++w) DeviceToHostWORDPtr(data + at + 2 * w);
            TagSend(data, size, 0x50, 0);
            return;
        case 0x4028:
            if (EndorserAttached() && (e[42] & 0x40) && size) {
                static const uint8_t kBlock[kCommandBlockSize] = {0x2A, 0, 0x50, 0, 0, 0, 0, 0, 0x01, 0};
                EndorserPass(kBlock, data, 0, 1);
            }
            return;
        case 0x4029:
            if (EndorserAttached() && (e[42] & 0x10) && size >= 2) {
                static const uint8_t kBlock[kCommandBlockSize] = {0x2A, 0, 0xA9, 0, 0, 0, 0, 0, 0x02, 0};
                uint16_t value;
                std::memcpy(&value, data, 2);
                uint8_t wire[2];
                PutBE16(wire, value);
                EndorserPass(kBlock, wire, 0, sizeof wire);
            }
            return;
        default: {
            IoClaim claim(pIo);
            std::vector<uint8_t> wire(data, data + size);
            ConvertElements(wire.data(), size, type);
            if (!pIo->Send(wire.data(), size, kTaggedDataType, tag)) throw false;
            return;
        }
        }
    });
}

}  // namespace ovrlld

namespace ovrlld::unguarded {

uint32_t GeneralOperation(uint8_t operation, uint16_t tag, DDS_DATA_TYPE dataType, uint16_t count, void* data) {
    using namespace ovrlld;
    DbgPrintf(1, "=>GeneralOprtaion");
    DbgPrintf(1, "  Operation=%d, Tag=%d, DataType=%x , Data Count=%d", operation, tag, dataType, count);
    uint32_t ret = 0;
    if (operation == GENOP_READ) ret = GeneralRead(tag, dataType, count, data);
    else if (operation == GENOP_SEND) ret = GeneralSend(tag, dataType, count, data);
    DbgPrintf(1, "<=GeneralOprtaion ret=%d", ret);
    return ret;
}

}  // namespace ovrlld::unguarded

/* The exports, each under GuardExport so that no C++ exception leaves the driver. */
extern "C" {

uint32_t GeneralOperation(uint8_t operation, uint16_t tag, DDS_DATA_TYPE dataType, uint16_t count, void* data) {
    return ovrlld::GuardExport<uint32_t>(
        0, 0, [&] { return ovrlld::unguarded::GeneralOperation(operation, tag, dataType, count, data); });
}

}  // extern "C"
