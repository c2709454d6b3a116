/* Reading an ID card (resident card, foreigner's card, Hong Kong, Macao and
 * Taiwan residence permit) into the last-card store and, when asked, into the
 * IdCardInfo record: sixteen fields joined by ":" with the photo as a Base64
 * JPEG and the fingerprint message in Base64. */
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "Base64.h"
#include "DeviceState.h"
#include "IdCardStore.h"
#include "IdPhoto.h"
#include "TextCodec.h"
#include "TickCount.h"

extern "C" {
int IdCardGetTypeFlag(unsigned char*);
int IdCardGetName(unsigned char*);
int IdCardGetNameEn(unsigned char*);
int IdCardGetGender(unsigned char*);
int IdCardGetGenderId(unsigned char*);
int IdCardGetNation(unsigned char*);
int IdCardGetNationId(unsigned char*);
int IdCardGetBirthDate(unsigned char*);
int IdCardGetAddress(unsigned char*);
int IdCardGetIdNumber(unsigned char*);
int IdCardGetSignOrgan(unsigned char*);
int IdCardGetBeginTerm(unsigned char*);
int IdCardGetValidTerm(unsigned char*);
int IdCardGetVersion(unsigned char*);
int IdCardGetPhotoBuffer(int WltBmpJpg, unsigned char* PhotoBuffer, long* PhotoBufferLen);
}

namespace {

constexpr int kTextFields = 14;
constexpr long kFieldArea = 1024;
constexpr long kPhotoTextArea = Base64Length(kPhotoJpegMax) + 1;
constexpr long kFpTextArea = Base64Length(kIdMessageMax) + 1;

/* The card exchanges of one variant (terminal commands or GA 467). */
struct Exchanges {
    bool ga467;
    long Find() const {
        if (!ga467) return IdFindCard();
        std::vector<unsigned char> scratch(size_t(kProtocolReplyMax), 0);
        return SdtFindCard(scratch.data());
    }
    long Select() const {
        if (!ga467) return IdSelectCard();
        std::vector<unsigned char> scratch(size_t(kProtocolReplyMax), 0);
        return SdtSelectCard(scratch.data());
    }
    long Read(bool fingerprint) const {
        if (fingerprint)
            return ga467 ? SdtReadBaseFpMsg(pucCHMsg, &puiCHMsgLen, pucPHMsg, &puiPHMsgLen, pucFPMsg, &puiFPMsgLen)
                         : IdReadBaseFpMsg(pucCHMsg, &puiCHMsgLen, pucPHMsg, &puiPHMsgLen, pucFPMsg, &puiFPMsgLen);
        return ga467 ? SdtReadBaseMsg(pucCHMsg, &puiCHMsgLen, pucPHMsg, &puiPHMsgLen)
                     : IdReadBaseMsg(pucCHMsg, &puiCHMsgLen, pucPHMsg, &puiPHMsgLen);
    }
};

bool MessageLengthsValid() {
    for (long n : {puiCHMsgLen, puiPHMsgLen, puiFPMsgLen})
        if (n < 0 || n > kIdMessageMax) return false;
    return true;
}

/* Attempts until the card is read: 0, a negative code, or -10 when the
 * reader kept answering with a status past TimeOutMs. */
long ReadMessages(const Exchanges& card, bool fingerprint, unsigned long long TimeOutMs) {
    const unsigned long start = GetTickCount();
    for (;;) {
        ClearIdCardStore();
        long r = card.Find();
        if (r < 0) return r;
        r = card.Select();
        if (r < 0) return r;
        r = card.Read(fingerprint);
        if (r < 0) {
            ClearIdCardStore();
            return r;
        }
        if (r == 0) {
            if (MessageLengthsValid()) return 0;
            ClearIdCardStore();
            return -1;
        }
        if ((unsigned long long)(GetTickCount() - start) > TimeOutMs) {
            ClearIdCardStore();
            return -10;
        }
    }
}

/* The sixteen fields of the record in the encoding of the read. */
std::string BuildRecord(unsigned char InfoEncoding) {
    typedef int (*Getter)(unsigned char*);
    static const Getter kGetters[kTextFields] = {
        IdCardGetTypeFlag, IdCardGetName,     IdCardGetNameEn,    IdCardGetGender,    IdCardGetGenderId,
        IdCardGetNation,   IdCardGetNationId, IdCardGetBirthDate, IdCardGetAddress,   IdCardGetIdNumber,
        IdCardGetSignOrgan, IdCardGetBeginTerm, IdCardGetValidTerm, IdCardGetVersion};
    const bool wide = InfoEncoding == 2;
    /* A field's bytes: up to the zero byte, or the zero unit in UTF-16LE. */
    auto text = [wide](const char* area) {
        size_t n = 0;
        if (wide) {
            while (area[n] || area[n + 1]) n += 2;
        } else {
            n = std::strlen(area);
        }
        return std::string(area, n);
    };
    auto base64 = [&](const unsigned char* data, long length, long area) {
        std::vector<char> b64(size_t(area), 0);
        if (length > 0) Base64Encode(data, int(length), b64.data());
        if (!wide) return std::string(b64.data());
        std::vector<char> units(2 * size_t(area) + 2, 0);
        GBKToUnicode(b64.data(), long(std::strlen(b64.data())), units.data());
        return text(units.data());
    };
    const std::string separator = wide ? std::string(":\0", 2) : std::string(":");
    std::string record;
    for (Getter get : kGetters) {
        std::vector<char> area(size_t(kFieldArea), 0);
        get(reinterpret_cast<unsigned char*>(area.data()));
        record += text(area.data()) + separator;
    }
    std::vector<unsigned char> jpeg(size_t(kPhotoJpegMax), 0);
    long jpegLength = 0;
    if (IdCardGetPhotoBuffer(3, jpeg.data(), &jpegLength) != 0) jpegLength = 0;
    record += base64(jpeg.data(), jpegLength, kPhotoTextArea) + separator;
    record += base64(pucFPMsg, puiFPMsgLen, kFpTextArea);
    return record;
}

int ReadCard(bool ga467, unsigned char CardType, unsigned char InfoEncoding, char* IdCardInfo,
             unsigned long long TimeOutMs) {
    const bool fingerprint = (CardType & 0x10) != 0;
    const int kindWanted = CardType % 16;
    if (kindWanted > 3 || InfoEncoding < 1 || InfoEncoding > 3) return -2;
    NeedEncoding = InfoEncoding;
    const long r = ReadMessages(Exchanges{ga467}, fingerprint, TimeOutMs);
    if (r != 0) return int(r);
    const unsigned char kind = CardKindOfText();
    if (kindWanted != 0 && kindWanted != kind) return -15;
    IdCardType = kind;
    if (!IdCardInfo) return 0;
    const std::string record = BuildRecord(InfoEncoding);
    std::memcpy(IdCardInfo, record.data(), record.size());
    if (InfoEncoding != 2) IdCardInfo[record.size()] = '\0';
    return 0;
}

}  // namespace

/* IdCardInfo, when given, must hold the whole record: 102,400 bytes hold the
 * largest one in every encoding. */
CARDEON_API int SdtReadCard(unsigned char CardType, unsigned char InfoEncoding, char* IdCardInfo,
                            unsigned long long TimeOutMs) try {
    FRONT_BANNER("SdtReadCard(CardType = %d, InfoEncoding = %d, IdCardInfo, TimeOutMs = %d)", CardType,
                 InfoEncoding, int(TimeOutMs));
    return ReadCard(true, CardType, InfoEncoding, IdCardInfo, TimeOutMs);
} catch (const std::exception&) {
    return kFrontFailed;
}

CARDEON_API int IdReadCard(unsigned char CardType, unsigned char InfoEncoding, char* IdCardInfo,
                           unsigned long long TimeOutMs) try {
    FRONT_BANNER("IdReadCard(CardType = %d, InfoEncoding = %d, IdCardInfo, TimeOutMs = %d)", CardType,
                 InfoEncoding, int(TimeOutMs));
    if (GA467 == 1) return SdtReadCard(CardType, InfoEncoding, IdCardInfo, TimeOutMs);
    return ReadCard(false, CardType, InfoEncoding, IdCardInfo, TimeOutMs);
} catch (const std::exception&) {
    return kFrontFailed;
}

namespace {

int ReadNewAddress(bool ga467, unsigned char* Out) {
    unsigned char message[256] = {0};
    long length = 0;
    const long r = ga467 ? SdtReadNewAppMsg(message, &length) : IdReadNewAppMsg(message, &length);
    if (r != 0) return int(r);
    if (length < 0 || length > long(sizeof message)) return -1;
    return GetInfo(message, length, Out);
}

}  // namespace

CARDEON_API int SdtReadNewAddress(unsigned char* Out) { return ReadNewAddress(true, Out); }

CARDEON_API int IdReadNewAddress(unsigned char* Out) {
    if (GA467 == 1) return SdtReadNewAddress(Out);
    return ReadNewAddress(false, Out);
}
