/* Settings and device commands around a scan: the page's MICR result, the
 * ultrasonic concern areas, the 2-D convolution filter, the intelligent
 * multifeed data, the imprinter and the eject after a scan. */
#include <arpa/inet.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "ModelCommon.h"
#include "NvmIo.h"
#include "OvrDriverState.h"
#include "OvrLLD.h"
#include "ScanJob.h"
#include "dbg.h"

using namespace ovrlld;

namespace {

/* A device command that reports its failure in the status pair but keeps
 * the export's result of 1. */
uint32_t AlwaysOne(const char* name, void (*body)()) {
    DbgPrintf(1, "=> %s", name);
    RunExport(pIo, [body] {
        // The claim is a local of the body, so a throw destroys it before RunExport's handler
        // reads the transport's status.
        IoClaim claim(pIo);
        body();
    });
    DbgPrintf(1, "<= %s ret=%d", name, 1);
    return 1;
}

void Send8Zeros(uint8_t type, uint16_t qualifier) {
    const uint8_t zeros[8] = {};
    // The thrown false reaches RunExport's bool handler, which copies the transport's own status
    // into the pair. Call this helper inside a RunExport body; under GuardExport alone the same
    // throw would end as 250/2023.
    if (!pIo->Send(zeros, sizeof zeros, type, qualifier)) throw false;
}

/* Whether date-time field k is offered by the date-time format d. */
bool FieldOffered(unsigned k, unsigned d) {
    // Read by format instead of by field: format 1 offers field 1, format 2 field 2, format 3
    // fields 1 to 3, format 4 fields 1 and 4, format 5 fields 2 and 5, format 6 fields 1 to 6.
    switch (k) {
    case 1: return d == 1 || d == 3 || d == 4 || d == 6;
    case 2: return d == 2 || d == 3 || d == 5 || d == 6;
    case 3: return d == 3 || d == 6;
    case 4: return d == 4 || d == 6;
    case 5: return d == 5 || d == 6;
    case 6: return d == 6;
    default: return true;  // field 0 and fields above 6 are not checked
    }
}

uint32_t Le32(const uint8_t* p) {
    uint32_t v;
    // memcpy keeps unaligned offsets, such as 58 in the imprinter record, legal to read; the bytes
    // are taken in the host's order.
    std::memcpy(&v, p, sizeof v);
    return v;
}

/* A header of (attribute, glyph size) pairs followed by the caller's glyphs. */
uint8_t* GlyphBlock(uint8_t first, const uint8_t* attributes, const uint8_t* sizes, int count, const uint8_t* glyphs,
                    uint32_t* blockSize) {
    uint32_t data = 0;
    // A glyph takes twice its size byte. Ten digits of size 16 give 320 data bytes behind a
    // 22-byte head, 342 in all, and `glyphs` must hold those 320 bytes.
    for (int i = 0; i < count; ++i) data += 2u * sizes[i];
    const uint32_t head = 2 + 2 * uint32_t(count);
    // The trailing parentheses zero the block: byte 1 of the head is not written later, and
    // without `glyphs` the data part stays zero. The caller owns the result and must release it
    // with delete[].
    uint8_t* block = new uint8_t[head + data]();
    block[0] = first;
    for (int i = 0; i < count; ++i) {
        block[2 + 2 * i] = attributes[i];
        block[3 + 2 * i] = sizes[i];
    }
    if (glyphs) std::memcpy(block + head, glyphs, data);
    *blockSize = head + data;
    return block;
}

// Returns the imprinter to "nothing enabled". Pointers are nulled and sizes zeroed along with each
// delete[], so a second call in a row does no harm. The count and Y-position globals keep their
// old values.
void ClearImprinter() {
    std::memset(DriverParameterImprinter_Enable, 0, sizeof DriverParameterImprinter_Enable);
    delete[] pDriverParameterImprinter_SendDigitFont;
    pDriverParameterImprinter_SendDigitFont = nullptr;
    dwDriverParameterImprinter_SendDigitFont_Size = 0;
    delete[] pDriverParameterImprinter_SendDateTimeSymbolData;
    pDriverParameterImprinter_SendDateTimeSymbolData = nullptr;
    dwDriverParameterImprinter_SendDateTimeSymbolData_Size = 0;
    delete[] pImprinterPrintOutDataBuffer;
    pImprinterPrintOutDataBuffer = nullptr;
    dwImprinterPrintOutDataBuffer_Size = 0;
}

}  // namespace

namespace ovrlld::unguarded {

uint32_t GetMicrData(T_MICR_DATA* record) {
    DbgPrintf(1, "=> GetMicrData");
    if (record) {
        uint8_t* data = record->pData;
        // The caller's buffer pointer is saved before the record is overwritten and put back
        // afterwards, so the caller keeps its own buffer. That buffer must have room for
        // kMicrDataSize bytes.
        std::memcpy(record, &PageMicrData, kMicrRecordSize);
        if (data) std::memcpy(data, bMicrDataBuffer, kMicrDataSize);
        record->pData = data;
        DbgPrintf(1, "GetMicrData : T_MICR_DATA->RecordNo = %d", int(record->RecordNo));
        DbgPrintf(1, "GetMicrData : T_MICR_DATA->FontType = %d", int(record->FontType));
    }
    DbgPrintf(1, "<= GetMicrData ret=%d", 1);
    return 1;
}

uint32_t SendUltraSonicConcernArea(const uint8_t* record) {
    DbgPrintf(1, "=>SendUltraSonicConcernArea");
    uint16_t index = 0, count = 0;
    if (record) {
        std::memcpy(&index, record, 2);
        std::memcpy(&count, record + 2, 2);
    }
    // The null test has to come first, since it leaves index and count at 0 and the later tests
    // are then skipped. The index test guards the slot access below.
    if (!record || !(model::Inq(128) & 0x01) || !(model::Inq(133) & 0x04) || index >= bUltraSonicSensorCount ||
        !ppUltraSonicConcernAreaParameterArray) {
        SetStatusPair(151, kLongParameterError);
        return 0;
    }
    /* Sizes and the position loop are 32-bit: every count a WORD can hold
     * is stored whole. */
    void*& slot = ppUltraSonicConcernAreaParameterArray[index];
    const uint32_t newSize = count ? 8u * count + 4 : 0;
    const uint8_t* old = static_cast<const uint8_t*>(slot);
    // The old size is not stored anywhere; it is rebuilt from the big-endian count in bytes 2 and
    // 3 of the stored block. With 1 and 44 there the count is 300 and the size 2404, so the
    // block's header must stay in this format.
    const uint32_t oldSize = old ? 8u * (uint32_t(old[2]) << 8 | old[3]) + 4 : 0;
    DbgPrintf(1, " NewBufferSize=%d OldBufferSize=%d", int(newSize), int(oldSize));
    // A block of equal size is reused and overwritten in place. Otherwise the slot is nulled right
    // after the free, so a failed malloc leaves an empty slot and no dangling pointer.
    if (newSize != oldSize) {
        std::free(slot);
        slot = nullptr;
        if (newSize) {
            slot = std::malloc(newSize);
            if (!slot) {
                SetStatusPair(152, 2006);
                return 0;
            }
        }
    }
    // A count of 0 ends here: the slot has been emptied, or was empty already, and that is a
    // success.
    if (!slot) return 1;
    uint8_t* block = static_cast<uint8_t*>(slot);
    PutBE16(block, index);
    PutBE16(block + 2, count);
    DbgPrintf(1, " Index=%d", index);
    DbgPrintf(1, " ItemCount=%d", count);
    // An area has two 32-bit positions, so the caller's record must hold 4 + 8 * count bytes.
    for (uint32_t i = 0; i < 2u * count; ++i) {
        const uint32_t position = Le32(record + 4 + 4 * size_t(i));
        PutBE32(block + 4 + 4 * size_t(i), position);
        DbgPrintf(1, " AreaPosition[%d]=%d", int(i), int(position));
    }
    DbgPrintf(1, "<=SendUltraSonicConcernArea out = %i", 1);
    return 1;
}

uint32_t Send2DConvolutionFilter(uint8_t on, const int8_t* coefficients) {
    DbgPrintf(1, "=>Send2DConvolutionFilter");
    if (on == 0) {
        // Any other case than 0, or 1 with coefficients, leaves the stored table as it was and
        // still returns 1.
        std::memset(bJx4ASICSend2DConvolutionData, 0, sizeof bJx4ASICSend2DConvolutionData);
    } else if (on == 1 && coefficients) {
        bJx4ASICSend2DConvolutionData[0] = 1;
        for (int i = 0; i < 12; ++i) {
            uint8_t codes[2];
            for (int k = 0; k < 2; ++k) {
                const int v = coefficients[2 * i + k];
                // A coefficient becomes four bits, the sign in bit 3 and the magnitude below it: 5
                // gives 5, -3 gives 11, and the pair is packed as 0x5B. Magnitudes above 7 lose
                // their upper bits, so 9 is stored as 1. The caller supplies 24 coefficients.
                codes[k] = uint8_t(v >= 0 ? (v & 7) : ((-v & 7) | 8));
            }
            bJx4ASICSend2DConvolutionData[1 + i] = uint8_t(codes[0] << 4 | codes[1]);
        }
    }
    DbgPrintf(1, "<=Send2DConvolutionFilter out = %i", 1);
    return 1;
}

uint32_t ResetIntelligentMultiFeedData() {
    return AlwaysOne("ResetIntelligentMultiFeedData", [] { Send8Zeros(0xA5, 0); });
}

uint32_t SaveIntelligentMultiFeedState() {
    return AlwaysOne("SaveIntelligentMultiFeedState", [] { Send8Zeros(0xAB, 1); });
}

uint32_t ManageIntelligentMultiFeedData(uint8_t mode, uint32_t size, uint32_t* buffer) {
    DbgPrintf(1, "=> ManageIntelligentMultiFeedData");
    DbgPrintf(1, "Mode = %d Size = %d", mode, int(size));
    // RunExport's result is not used, so a failed transfer shows in the status pair and not in the
    // return value. Modes other than 0 and 1 transfer nothing.
    RunExport(pIo, [mode, size, buffer] {
        if (!buffer && size) ThrowStatus(151, kLongParameterError);
        IoClaim claim(pIo);
        uint8_t* bytes = reinterpret_cast<uint8_t*>(buffer);
        if (mode == 0) {
            std::memset(bytes, 0, size);
            if (!pIo->Read(bytes, size, 0x8D, 0)) throw false;
            if (size >= 4) {
                // The first word arrives in network order and is converted before the comparison;
                // a value of 0 to 4 is reported as 0. The remaining words are handed over as read.
                buffer[0] = ntohl(buffer[0]);
                if (buffer[0] < 5) buffer[0] = 0;
                DbgPrintf(1, "Read Size = %d", int(buffer[0]));
            }
        } else if (mode == 1) {
            if (size >= 4) buffer[0] = htonl(buffer[0]);
            if (!pIo->Send(bytes, size, 0x8D, 0)) throw false;
        }
    });
    DbgPrintf(1, "<= ManageIntelligentMultiFeedData ret=%d", 1);
    return 1;
}

uint32_t SetImprinterParameter(const ImprinterParameter* parameter, const uint8_t* digitFont,
                               const uint8_t* printOut, const uint8_t* dateTimeSymbols) {
    DbgPrintf(1, "=> SetImprinterParameter");
    // Old settings go first, so a null or all-zero parameter switches the imprinter off.
    ClearImprinter();
    uint8_t r[64] = {};
    // The copy is capped at 64 bytes, and a shorter record leaves zeros behind it, which read as
    // features not asked for.
    if (parameter) std::memcpy(r, parameter, std::min<size_t>(parameter->dwSize, sizeof r));
    const bool counter = r[4], print = r[5];
    const uint8_t format = r[44];
    uint8_t* enable = DriverParameterImprinter_Enable;
    if (!counter && !print && !format) {
        DbgPrintf(1, "<= SetImprinterParameter ret=%d", 1);
        return 1;
    }
    try {
        if (counter) {
            enable[0] = enable[1] = 1;
            // Counts and Y positions are kept in network order, while the buffer sizes stay in
            // host order because they are used for allocation and copying here.
            dwImprinterCountInitialValue = htonl(Le32(r + 28));
            dwImprinterCountLength = htonl(r[6]);
            dwImprinterCountYPosition = htonl(Le32(r + 32));
        }
        // The counter and the date-time both need the digit glyphs, so either one builds the font.
        // This branch also sets enable[0] for a date-time used alone.
        if (counter || format) {
            enable[0] = 1;
            pDriverParameterImprinter_SendDigitFont =
                GlyphBlock(r[7], r + 8, r + 18, 10, digitFont, &dwDriverParameterImprinter_SendDigitFont_Size);
        }
        if (print) {
            enable[0] = enable[2] = 1;
            dwImprinterPrintOutDataBuffer_Size = Le32(r + 40);
            pImprinterPrintOutDataBuffer = new uint8_t[dwImprinterPrintOutDataBuffer_Size]();
            // The caller's text must be as long as the size at offset 40; without a text the
            // buffer stays zeroed.
            if (printOut) std::memcpy(pImprinterPrintOutDataBuffer, printOut, dwImprinterPrintOutDataBuffer_Size);
            dwImprinterPrintOutYPosition = htonl(Le32(r + 36));
        }
        if (format) {
            // Holds the format number itself, unlike the other enable bytes, which are 1.
            enable[3] = format;
            dwImprinterDateTimeYPosition = htonl(Le32(r + 58));
            if (dateTimeSymbols)
                pDriverParameterImprinter_SendDateTimeSymbolData = GlyphBlock(
                    r[45], r + 46, r + 52, 6, dateTimeSymbols, &dwDriverParameterImprinter_SendDateTimeSymbolData_Size);
        }
    } catch (const std::bad_alloc&) {
        // An allocation may fail after earlier parts were built, so everything is dropped and no
        // half-made setting stays enabled.
        ClearImprinter();
        SetStatusPair(152, 2006);
        DbgPrintf(1, "<= SetImprinterParameter ret=%d", 0);
        return 0;
    }
    if (r[62]) {
        enable[4] = 1;
        for (uint16_t i = 0; i < wDriverParameterImprinter_PageSettingparameter_Num; ++i) {
            // Bit 0 of an entry needs the print-out, bit 1 the counter, and bit 3 a date-time
            // whose format offers the field in the upper four bits. Entry 0x38 asks for field 3:
            // format 3 covers it, format 4 does not and the call fails. The list must be filled
            // before this call to be checked.
            const uint8_t e = pDriverParameterImprinter_PageSettingParameter[i];
            const bool covered = (!(e & 0x01) || print) && (!(e & 0x02) || counter) &&
                                 (!(e & 0x08) || (format && FieldOffered(e >> 4, format)));
            if (covered) continue;
            DbgPrintf(1, "The datetime setting is out of the scope of the SetImprinterParameter defined.");
            std::memset(enable, 0, sizeof DriverParameterImprinter_Enable);
            SetStatusPair(151, kLongParameterError);
            DbgPrintf(1, "<= SetImprinterParameter ret=0");
            return 0;
        }
    }
    DbgPrintf(1, "<= SetImprinterParameter ret=%d", 1);
    return 1;
}

uint32_t GetImprinterStatus(uint8_t* status) {
    DbgPrintf(1, "=> GetImprinterStatus");
    uint8_t dummy = 0;
    if (!status) status = &dummy;
    *status = 0;
    if (!pIo || !pIo->GetEndorserStatus()) return 1;
    const uint32_t ret = RunExport(pIo, [status] {
        IoClaim claim(pIo);
        const uint8_t block[10] = {0x28, 0, 0x46, 0, 0, 0, 0, 0, 0x2B, 0};
        uint8_t data[43] = {};
        if (!pIo->ImprinterDoIo(block, data, sizeof data, 0)) throw false;
        *status = data[0] >> 7;
        DbgPrintf(1, " imprinter status return status= %x", *status);
    });
    DbgPrintf(1, "<= GetImprinterStatus ret=%d", int(ret));
    return ret;
}

uint32_t DoEjectPaperAfterScan(uint8_t mode) {
    DbgPrintf(1, "=> DoEjectPaperAfterScan");
    const uint32_t ret = RunExport(pIo, [mode] {
        IoClaim claim(pIo);
        // Mode 0x13 is sent as 3 and 1; bits 5 to 7 are ignored.
        const uint8_t data[4] = {uint8_t(mode & 0x0F), uint8_t(mode & 0x10 ? 1 : 0), 0, 0};
        if (!pIo->Send(data, sizeof data, 0x99, 0)) throw false;
    });
    DbgPrintf(1, "<= DoEjectPaperAfterScan ret=%d", int(ret));
    return ret;
}

}  // namespace ovrlld::unguarded

/* The exports, each under GuardExport so that no C++ exception leaves the driver. */
extern "C" {

uint32_t GetMicrData(T_MICR_DATA* record) {
    // The full qualification matters: a plain GetMicrData here would name this export and recurse
    // without end. Both fallback results are 0, the failure value.
    return ovrlld::GuardExport<uint32_t>(0, 0, [&] { return ovrlld::unguarded::GetMicrData(record); });
}

uint32_t SendUltraSonicConcernArea(const uint8_t* record) {
    return ovrlld::GuardExport<uint32_t>(0, 0, [&] { return ovrlld::unguarded::SendUltraSonicConcernArea(record); });
}

uint32_t Send2DConvolutionFilter(uint8_t on, const int8_t* coefficients) {
    return ovrlld::GuardExport<uint32_t>(0, 0,
                                         [&] { return ovrlld::unguarded::Send2DConvolutionFilter(on, coefficients); });
}

uint32_t ResetIntelligentMultiFeedData() {
    return ovrlld::GuardExport<uint32_t>(0, 0, [&] { return ovrlld::unguarded::ResetIntelligentMultiFeedData(); });
}

uint32_t SaveIntelligentMultiFeedState() {
    return ovrlld::GuardExport<uint32_t>(0, 0, [&] { return ovrlld::unguarded::SaveIntelligentMultiFeedState(); });
}

uint32_t ManageIntelligentMultiFeedData(uint8_t mode, uint32_t size, uint32_t* buffer) {
    return ovrlld::GuardExport<uint32_t>(
        0, 0, [&] { return ovrlld::unguarded::ManageIntelligentMultiFeedData(mode, size, buffer); });
}

uint32_t SetImprinterParameter(const ImprinterParameter* parameter, const uint8_t* digitFont, const uint8_t* printOut,
                               const uint8_t* dateTimeSymbols) {
    return ovrlld::GuardExport<uint32_t>(0, 0, [&] {
        // Exhausted memory is already handled inside, where ClearImprinter can undo the partial
        // work; the guard could not do that.
        return ovrlld::unguarded::SetImprinterParameter(parameter, digitFont, printOut, dateTimeSymbols);
    });
}

uint32_t GetImprinterStatus(uint8_t* status) {
    return ovrlld::GuardExport<uint32_t>(0, 0, [&] { return ovrlld::unguarded::GetImprinterStatus(status); });
}

uint32_t DoEjectPaperAfterScan(uint8_t mode) {
    return ovrlld::GuardExport<uint32_t>(0, 0, [&] { return ovrlld::unguarded::DoEjectPaperAfterScan(mode); });
}

}  // extern "C"
