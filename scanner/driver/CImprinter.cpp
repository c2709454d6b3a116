#include "CImprinter.h"

#include <cstring>
#include <ctime>
#include <new>

#include "ByteOrder.h"
#include "OvrDrvStatus.h"
#include "dbg.h"

namespace ovrdrv {

using ovrshared::DbgPrintf;

namespace {

/* A block of n bytes: 00 00 01, then its length as BE32 at bytes 3-6. */
std::vector<uint8_t> Block(uint32_t n) {
    std::vector<uint8_t> b(n, 0);
    b[2] = 1;
    if (n >= 7) PutBe32(b.data() + 3, n);
    return b;
}

/* The 8-byte switch blocks: 00 00 01 00 00 00 08 and the value. */
std::vector<uint8_t> Switch(uint8_t value) { return {0, 0, 1, 0, 0, 0, 8, value}; }

/* The form f (1 to 6) of a page byte against the date-time type T. */
bool FormOffered(uint32_t f, uint32_t t) {
    switch (f) {
    case 1: return t == 1 || t == 3 || t == 4 || t == 6;
    case 2: return t == 2 || t == 3 || t == 5 || t == 6;
    case 3: return t == 3 || t == 6;
    case 4: return t == 4 || t == 6;
    case 5: return t == 5 || t == 6;
    case 6: return t == 6;
    default: return true;
    }
}

}  // namespace

CImprinter::CImprinter(IoObject* io) : io_(io) {}

CImprinter::~CImprinter() { ClearAllData(); }

bool CImprinter::SendBlock(uint16_t code, const std::vector<uint8_t>& block, const char* failure) {
    const bool ok = io_->Send(block.data(), uint32_t(block.size()), code);
    if (!ok && failure) DbgPrintf(1, "%s", failure);
    return ok;
}

bool CImprinter::FindImprinter() {
    DbgPrintf(1, "=>FindImprinter()");
    const bool ok = io_->Read(status_, kImprinterRecordSize, 0x0200);
    present_ = ok ? (status_[7] & 1) : 0;
    DbgPrintf(1, "ImprinterStatus = %d", int(present_));
    DbgPrintf(1, "<=FindImprinter ret=%d", ok ? 1 : 0);
    return ok;
}

bool CImprinter::CheckImprinterHead() {
    DbgPrintf(1, "=>CheckImprinterHead()");
    bool ok = true;
    if (present_) {
        uint8_t status[kImprinterRecordSize];
        ok = io_->Read(status, kImprinterRecordSize, 0x0200);
        if (ok) {
            std::memcpy(status_, status, sizeof status);
            head_ = (status[7] >> 1) & 1;
        }
    } else {
        head_ = 0;
    }
    DbgPrintf(1, "ImprinterHeadStatus = %i", int(head_));
    DbgPrintf(1, "<=CheckImprinterHead ret=%d", ok ? 1 : 0);
    return ok;
}

bool CImprinter::EnableImprinterHead() {
    DbgPrintf(1, "=>EnableImprinterHead");
    const bool ok = SendBlock(0x020C, Switch(1), "send enable imprinter head failure");
    DbgPrintf(1, "<=EnableImprinterHead ret=%d", ok ? 1 : 0);
    return ok;
}

bool CImprinter::DisableImprinterHead() {
    DbgPrintf(1, "=>DisableImprinterHead");
    const bool ok = SendBlock(0x020C, Switch(0), "send disable imprinter head failure");
    DbgPrintf(1, "<=DisableImprinterHead ret=%d", ok ? 1 : 0);
    return ok;
}

bool CImprinter::StartImprinterMotor(bool preFire) {
    if (motor_) return true;
    DbgPrintf(1, "=>StartImprinterMotor -- Prefire = %d", preFire ? 1 : 0);
    const bool ok = SendBlock(0x020D, Switch(preFire ? 1 : 5), "send start imprinter motor failure!!");
    motor_ = ok ? 1 : 0;
    DbgPrintf(1, "<=StartImprinterMotor ret=%d", ok ? 1 : 0);
    return ok;
}

bool CImprinter::StopImprinterMotor(bool check) {
    if (!motor_) return true;
    DbgPrintf(1, "=>StopImprinterMotor -- NeedCheck = %d", check ? 1 : 0);
    const bool ok = SendBlock(0x020D, Switch(check ? 2 : 0), "send stop imprinter motor failure");
    motor_ = 0;
    DbgPrintf(1, "<=StopImprinterMotor ret=%d", ok ? 1 : 0);
    return ok;
}

bool CImprinter::GetImprinterInfo(uint8_t* out) {
    DbgPrintf(1, "=>GetImprinterInfo()");
    const bool ok = io_->Read(info_, kImprinterRecordSize, 0x0201);
    if (ok) {
        for (int at = 3; at < 23; at += 4) ToHost32(info_ + at);
        ToHost16(info_ + 23);
        for (int at = 26; at < 42; at += 4) ToHost32(info_ + at);
        ToHost16(info_ + 42);
        ToHost16(info_ + 44);
        if (out) std::memcpy(out, info_, kImprinterRecordSize);
    }
    DbgPrintf(1, "<=GetImprinterInfo ret=%d", ok ? 1 : 0);
    return ok;
}

void CImprinter::ClearAllData() {
    pageBlock_.clear();
    digitBlock_.clear();
    imageBlock_.clear();
    symbolBlock_.clear();
}

void CImprinter::ClearSettings() {
    printing_ = counter_ = image_ = dateTime_ = pageByPage_ = 0;
    printEnable_ = 0;
    ClearAllData();
}

long CImprinter::TakeSettings(const Ovr_Imprinter_Parameter_VER1& p, const uint8_t* digitGlyphs, const uint8_t* image,
                              const uint8_t* symbolGlyphs, const uint8_t* pages) {
    ClearSettings();
    try {
        if (p.EnableCounter) {
            printing_ = counter_ = 1;
            counterStart_ = p.dwCounterStartValue;
            counterLength_ = p.CounterLength;
            counterPosition_ = p.dwCounterYPosition;
            counterControl_ = p.CounterControl;
        }
        if (p.EnableCounter || p.DateTimeType) {
            uint32_t glyphs = 0;
            for (uint8_t length : p.DigitLength) glyphs += 2u * length;
            if (glyphs && !digitGlyphs) return kParameterCheckError;
            digitBlock_ = Block(29 + glyphs);
            digitBlock_[7] = p.DigitNumberDirection;
            for (int i = 0; i < 10; ++i) {
                digitBlock_[9 + 2 * i] = p.DigitFirstByte[i];
                digitBlock_[10 + 2 * i] = p.DigitLength[i];
            }
            if (glyphs) std::memcpy(digitBlock_.data() + 29, digitGlyphs, glyphs);
        }
        if (p.EnablePrintImage) {
            printing_ = image_ = 1;
            imagePosition_ = p.dwPrintImageYPosition;
            if (p.dwPrintImageSize > 0xFFFFFFFFu - 7 || (p.dwPrintImageSize && !image)) return kParameterCheckError;
            imageBlock_ = Block(7 + p.dwPrintImageSize);
            if (p.dwPrintImageSize) std::memcpy(imageBlock_.data() + 7, image, p.dwPrintImageSize);
        }
        if (p.DateTimeType) {
            printing_ = dateTime_ = 1;
            dateTimeForm_ = uint8_t(p.DateTimeType - 1);
            dateTimePosition_ = p.dwDateTimeYPosition;
            if (symbolGlyphs) {
                uint32_t glyphs = 0;
                for (uint8_t length : p.SymbolLength) glyphs += 2u * length;
                symbolBlock_ = Block(21 + glyphs);
                symbolBlock_[7] = p.DateTimeSeparateSymbolDirection;
                for (int i = 0; i < 6; ++i) {
                    symbolBlock_[9 + 2 * i] = p.SymbolFirstByte[i];
                    symbolBlock_[10 + 2 * i] = p.SymbolLength[i];
                }
                std::memcpy(symbolBlock_.data() + 21, symbolGlyphs, glyphs);
            }
        }
        if (p.EnableMultiPagesSetting) {
            pageByPage_ = 1;
            if (p.dwMultiPagesSettingSize > 0xFFFFFFFFu - 7 || (p.dwMultiPagesSettingSize && !pages))
                return kParameterCheckError;
            pageBlock_ = Block(7 + p.dwMultiPagesSettingSize);
            for (uint32_t i = 0; i < p.dwMultiPagesSettingSize; ++i) {
                const uint8_t b = pages[i];
                const uint32_t form = (b >> 4) + 1u;
                const bool fits = (!(b & 0x01) || image_) && (!(b & 0x02) || counter_) &&
                                  (!(b & 0x08) || dateTime_) && (!(b & 0x08) || FormOffered(form, p.DateTimeType));
                if (!fits) {
                    DbgPrintf(1, "The datetime setting is out of the scope of the SetImprinterParameter defined.");
                    return kParameterCheckError;
                }
                pageBlock_[7 + i] = b;
            }
        }
    } catch (const std::bad_alloc&) {
        return kAllocateMemoryFailed;
    }
    if (printing_) printEnable_ = 1;
    return kOk;
}

bool CImprinter::InternalSetImprinterParameter() {
    DbgPrintf(1, "=>InternalSetImprinterParameter");
    bool ok = true;
    if (present_ && !printing_) {
        ok = SendBlock(0x0203, {0, 0, 1, 0, 0, 0, 1, 0});
    } else if (present_) {
        const time_t now = time(nullptr);
        struct tm t;
        localtime_r(&now, &t);
        std::vector<uint8_t> clock = Block(14);
        PutBe16(clock.data() + 7, uint32_t(t.tm_year + 1900));
        clock[9] = uint8_t(t.tm_mon + 1);
        clock[10] = uint8_t(t.tm_mday);
        clock[11] = uint8_t(t.tm_hour);
        clock[12] = uint8_t(t.tm_min);
        clock[13] = uint8_t(t.tm_sec);
        ok = SendBlock(0x0207, clock) && ok;
        if (pageByPage_) {
            if (!pageBlock_.empty()) ok = SendBlock(0x0203, pageBlock_) && ok;
        } else {
            uint8_t mode = 0;
            if (image_) mode |= 0x01;
            if (counter_) mode |= 0x06;
            if (dateTime_) mode = uint8_t(mode | 0x08 | (dateTimeForm_ << 4));
            ok = SendBlock(0x0203, {0, 0, 1, 0, 0, 0, 1, mode}) && ok;
        }
        if ((counter_ || dateTime_) && !digitBlock_.empty()) ok = SendBlock(0x0205, digitBlock_) && ok;
        if (image_ && !imageBlock_.empty()) ok = SendBlock(0x0206, imageBlock_) && ok;
        if (dateTime_ && !symbolBlock_.empty()) ok = SendBlock(0x0204, symbolBlock_) && ok;
        std::vector<uint8_t> settings = Block(39);
        if (counter_) {
            PutBe32(settings.data() + 7, counterStart_);
            PutBe32(settings.data() + 11, counterLength_);
            PutBe32(settings.data() + 15, counterPosition_);
            settings[27] = counterControl_;
        }
        if (image_) PutBe32(settings.data() + 19, imagePosition_);
        if (dateTime_) PutBe32(settings.data() + 23, dateTimePosition_);
        ok = SendBlock(0x0202, settings) && ok;
    }
    DbgPrintf(1, "<=InternalSetImprinterParameter ret=%d", ok ? 1 : 0);
    return ok;
}

}  // namespace ovrdrv
