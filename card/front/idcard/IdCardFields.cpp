/* Field getters of the last ID card read: each cuts its byte range of the
 * card's kind out of the UTF-16LE text message and writes it in the encoding
 * of the last read. The caller zeroes the output buffer (256 bytes hold every
 * field in every encoding). */
#include <cstdlib>
#include <cstring>
#include <exception>
#include <vector>

#include "IdCardStore.h"
#include "IdCardTables.h"
#include "TextCodec.h"

namespace {

/* Offset and length of a field on kinds 1, 2 and 3; length 0: the kind has
 * no such field. */
struct Range {
    long offset, length;
};
using Ranges = Range[3];

const Ranges kName = {{0, 30}, {158, 30}, {0, 30}};
const Ranges kNameEn = {{0, 0}, {0, 120}, {0, 0}};
const Ranges kGenderId = {{30, 2}, {120, 2}, {30, 2}};
const Ranges kNationId = {{32, 4}, {152, 6}, {220, 18}};
const Ranges kBirthDate = {{36, 16}, {220, 16}, {36, 16}};
const Ranges kAddress = {{52, 70}, {0, 0}, {52, 70}};
const Ranges kIdNumber = {{122, 36}, {122, 30}, {122, 36}};
const Ranges kSignOrgan = {{158, 30}, {240, 8}, {158, 30}};
const Ranges kBeginTerm = {{188, 16}, {188, 16}, {188, 16}};
const Ranges kValidTerm = {{204, 16}, {204, 16}, {204, 16}};
const Ranges kTypeFlag = {{0, 0}, {248, 2}, {248, 2}};
const Ranges kVersion = {{0, 0}, {236, 4}, {238, 4}};

int Field(const Ranges& ranges, unsigned char* out) {
    if (IdCardType < 1 || IdCardType > 3) return -1;
    const Range& r = ranges[IdCardType - 1];
    if (r.length == 0) return -1;
    return GetInfo(pucCHMsg + r.offset, r.length, out);
}

/* A GB18030 text (with its terminator) in the encoding of the last read. */
void WriteGbText(const char* text, unsigned char* out) {
    char* o = reinterpret_cast<char*>(out);
    const long n = long(std::strlen(text));
    if (NeedEncoding == 1) std::memcpy(o, text, size_t(n) + 1);
    else if (NeedEncoding == 2 && n > 0) GBKToUnicode(text, n, o);
    else if (NeedEncoding == 3 && n > 0) GBKToUTF8(text, n, o);
}

}  // namespace

CARDEON_API int IdCardGetName(unsigned char* Name) { return Field(kName, Name); }
CARDEON_API int IdCardGetNameEn(unsigned char* NameEn) { return Field(kNameEn, NameEn); }
CARDEON_API int IdCardGetGenderId(unsigned char* GenderId) { return Field(kGenderId, GenderId); }
CARDEON_API int IdCardGetNationId(unsigned char* NationId) { return Field(kNationId, NationId); }
CARDEON_API int IdCardGetBirthDate(unsigned char* BirthDate) { return Field(kBirthDate, BirthDate); }
CARDEON_API int IdCardGetAddress(unsigned char* Address) { return Field(kAddress, Address); }
CARDEON_API int IdCardGetIdNumber(unsigned char* IdNumber) { return Field(kIdNumber, IdNumber); }
CARDEON_API int IdCardGetSignOrgan(unsigned char* SignOrgan) { return Field(kSignOrgan, SignOrgan); }
CARDEON_API int IdCardGetBeginTerm(unsigned char* BeginTerm) { return Field(kBeginTerm, BeginTerm); }
CARDEON_API int IdCardGetValidTerm(unsigned char* ValidTerm) { return Field(kValidTerm, ValidTerm); }
CARDEON_API int IdCardGetVersion(unsigned char* Version) { return Field(kVersion, Version); }

CARDEON_API int IdCardGetTypeFlag(unsigned char* TypeFlag) {
    if (IdCardType != 1) return Field(kTypeFlag, TypeFlag);
    TypeFlag[0] = 'A';
    TypeFlag[1] = 0;
    return 0;
}

CARDEON_API int IdCardGetGender(unsigned char* Gender) {
    unsigned char code[16] = {0};
    IdCardGetGenderId(code);
    const char* word = code[0] == '1'   ? "\xC4\xD0"                  // 男
                       : code[0] == '2' ? "\xC5\xAE"                  // 女
                       : code[0] == '0' ? "\xCE\xB4\xD6\xAA"          // 未知
                                        : "\xCE\xB4\xCB\xB5\xC3\xF7";  // 未说明
    WriteGbText(word, Gender);
    return 0;
}

/* The code is read into an area that holds the longest nation-code field (18
 * bytes on a residence permit), not only the codes of the two kinds it names. */
CARDEON_API int IdCardGetNation(unsigned char* Nation) try {
    unsigned char code[64] = {0};
    IdCardGetNationId(code);
    if (IdCardType != 1 && IdCardType != 2) return -1;
    char gb[2 * sizeof code] = {0};
    if (NeedEncoding == 2) UnicodeToGBK(reinterpret_cast<const char*>(code), long(sizeof code), gb);
    else std::memcpy(gb, code, sizeof code);
    char name[160] = {0};
    if (IdCardType == 1) std::strcpy(name, NationName(std::atoi(gb)));
    else GetChineseSName(gb, name);
    WriteGbText(name, Nation);
    return 0;
} catch (const std::exception&) {
    return kFrontFailed;
}

CARDEON_API int IdCardGetFPBuffer(unsigned char* FP, long* FPLen) {
    std::memcpy(FP, pucFPMsg, size_t(puiFPMsgLen));
    *FPLen = puiFPMsgLen;
    return 0;
}
