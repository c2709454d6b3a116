/* The card's UCS-2 text turned into the GBK fields of the person record for
 * the three card kinds, the sex and nation texts, and the SAM identity text. */
#include <cstdio>
#include <cstring>

#include "CardTextTables.h"
#include "Exports.h"
#include "FqxRarod.h"
#include "ReaderInternal.h"

namespace {

constexpr int kKindAt = 248;
constexpr int kWork = 256;
constexpr int kForeignWork = 1024;

char* Field(int offset) { return reinterpret_cast<char*>(m_PeoInf + offset); }

/* Copies the field's source bytes into a zeroed work buffer, converts them
 * into the record field of the given width and trims it. */
template <int kWorkSize = kWork>
void ConvertField(const unsigned char* text, int from, int bytes, int field, int width) {
    unsigned char work[kWorkSize] = {};
    std::memcpy(work, text + from, static_cast<size_t>(bytes));
    fqx_wtoa1(work, Field(field), width);
    fqx_TrimRight(Field(field));
}

void SetText(int field, int width, const char* text) {
    std::memset(Field(field), 0, static_cast<size_t>(width));
    std::snprintf(Field(field), static_cast<size_t>(width), "%s", text);
}

template <int kWorkSize = kWork>
void Sex(const unsigned char* text, int from) {
    ConvertField<kWorkSize>(text, from, 2, PEO_SEX, 6);
    g_sexCode = fqx_ToInt(Field(PEO_SEX));
    const char* named = g_sexCode == 0   ? fqx::kSexUnknown
                        : g_sexCode == 1 ? fqx::kSexMale
                        : g_sexCode == 2 ? fqx::kSexFemale
                        : g_sexCode == 9 ? fqx::kSexUnstated
                                         : nullptr;
    if (named) SetText(PEO_SEX, 6, named);
}

void NationOfResident(const unsigned char* text) {
    ConvertField(text, 32, 4, PEO_NATION, 11);
    g_nationCode = fqx_ToInt(Field(PEO_NATION));
    const int code = g_nationCode;
    const char* name = code == 97 ? Nation1[5] : code == 98 ? Nation1[6] : code >= 1 && code <= 56 ? Nation[code] : Nation[0];
    SetText(PEO_NATION, 11, name);
}

void Photo(const unsigned char* text) { std::memcpy(m_PeoInf + PEO_PHOTO, text + fqx::kCardTextSize, fqx::kPhotoSize); }

void SetFingerprintLength(int16_t length) { std::memcpy(m_PeoInf + PEO_FP_LENGTH, &length, sizeof length); }

/* The card kind: the character at bytes 248-249, converted into the name
 * field. */
char Kind(const unsigned char* text) {
    ConvertField(text, kKindAt, 2, PEO_NAME, 31);
    return Field(PEO_NAME)[0];
}

void ResidentFields(const unsigned char* text) {
    std::memset(m_PeoInf, 0, fqx::kPersonSize);
    ConvertField(text, 0, 30, PEO_NAME, 31);
    Sex(text, 30);
    NationOfResident(text);
    ConvertField(text, 36, 16, PEO_BIRTH, 9);
    ConvertField(text, 52, 70, PEO_ADDRESS, 71);
    ConvertField(text, 122, 36, PEO_NUMBER, 19);
    ConvertField(text, 158, 30, PEO_OFFICE, 31);
    ConvertField(text, 188, 16, PEO_VALID_FROM, 9);
    ConvertField(text, 204, 16, PEO_VALID_TO, 9);
    ConvertField(text, 220, 36, PEO_EXTRA, 37);
    Photo(text);
}

/* The fingerprint data behind the photo, its length from the two bytes in
 * front of the text; a length beyond what came or what the record holds is
 * cut, a negative one taken as none. */
void Fingerprint(const unsigned char* text, int available) {
    int length = static_cast<int16_t>(text[-2] << 8 | text[-1]);
    if (length < 0) length = 0;
    if (length > available) length = available < 0 ? 0 : available;
    if (length > fqx::kFingerprintMax) length = fqx::kFingerprintMax;
    SetFingerprintLength(static_cast<int16_t>(length));
    std::memcpy(m_PeoInf + PEO_FP_DATA, text + fqx::kCardTextSize + fqx::kPhotoSize, static_cast<size_t>(length));
}

}  // namespace

extern "C" {

FQX_EXPORT unsigned char m_PeoInf[2610];
FQX_EXPORT int g_sexCode = 0;
FQX_EXPORT int g_nationCode = 0;

FQX_EXPORT void fqx_wtoa1(const unsigned char* source, char* destination, int n) {
    if (n <= 0) return;
    std::memset(destination, 0, static_cast<size_t>(n));
    int at = 0;
    for (int i = 0; i < n; ++i) {
        const uint16_t ucs = static_cast<uint16_t>(source[2 * i] | source[2 * i + 1] << 8);
        if (ucs == 0) break;
        const int entry = fqx::GbkEntryOf(ucs);
        if (entry < 0) continue;
        const unsigned char* e = Gbk2Gb13000Pairs[entry];
        const int bytes = e[0] ? 2 : 1;
        if (at + bytes > n - 1) break;
        if (e[0]) destination[at++] = static_cast<char>(e[0]);
        destination[at++] = static_cast<char>(e[1]);
    }
}

FQX_EXPORT char* fqx_TrimRight(char* text) {
    size_t n = std::strlen(text);
    while (n > 0 && text[n - 1] == ' ') text[--n] = '\0';
    return text;
}

FQX_EXPORT int fqx_ToInt(const char* text) {
    if (!*text) return -1;
    long value = 0;
    for (const char* p = text; *p; ++p) {
        if (*p < '0' || *p > '9') return -1;
        value = value * 10 + (*p - '0');
        if (value > 0x7FFFFFFF) value = 0x7FFFFFFF;
    }
    return static_cast<int>(value);
}

FQX_EXPORT int SamID_Caculate(const unsigned char* id, char* text) {
    auto le16 = [&](int at) { return static_cast<unsigned>(id[at] | id[at + 1] << 8); };
    auto le32 = [&](int at) {
        return static_cast<unsigned>(id[at]) | static_cast<unsigned>(id[at + 1]) << 8 |
               static_cast<unsigned>(id[at + 2]) << 16 | static_cast<unsigned>(id[at + 3]) << 24;
    };
    return std::sprintf(text, "%u-%u-%u-%u-%u", le16(0), le16(2), le32(4), le32(8), le32(12));
}

FQX_EXPORT int SetBaseData_wgr(const unsigned char* text) {
    std::memset(m_PeoInf, 0, fqx::kPersonSize);
    ConvertField<kForeignWork>(text, 0, 120, PEO_ADDRESS, 71);
    Sex<kForeignWork>(text, 120);
    ConvertField<kForeignWork>(text, 122, 30, PEO_NUMBER, 19);
    ConvertField<kForeignWork>(text, 152, 6, PEO_NATION, 11);
    ConvertField<kForeignWork>(text, 158, 30, PEO_NAME, 31);
    ConvertField<kForeignWork>(text, 188, 16, PEO_VALID_FROM, 9);
    ConvertField<kForeignWork>(text, 204, 16, PEO_VALID_TO, 9);
    ConvertField<kForeignWork>(text, 220, 16, PEO_BIRTH, 9);
    ConvertField<kForeignWork>(text, 236, 12, PEO_OFFICE, 31);
    ConvertField<kForeignWork>(text, 250, 6, PEO_EXTRA, 37);
    Photo(text);
    return 1;
}

FQX_EXPORT int SetBaseData_gat(const unsigned char* text) {
    ConvertField(text, 0, 30, PEO_NAME, 31);
    Sex(text, 30);
    SetText(PEO_NATION, 11, "");
    ConvertField(text, 36, 16, PEO_BIRTH, 9);
    ConvertField(text, 52, 70, PEO_ADDRESS, 71);
    ConvertField(text, 122, 36, PEO_NUMBER, 19);
    ConvertField(text, 158, 30, PEO_OFFICE, 31);
    ConvertField(text, 188, 16, PEO_VALID_FROM, 9);
    ConvertField(text, 204, 16, PEO_VALID_TO, 9);
    unsigned char work[kWork] = {};
    char pass[18], count[4];
    std::memcpy(work, text + 220, 18);
    fqx_wtoa1(work, pass, sizeof pass);
    std::memset(work, 0, sizeof work);
    std::memcpy(work, text + 238, 4);
    fqx_wtoa1(work, count, sizeof count);
    std::memset(Field(PEO_EXTRA), 0, 37);
    std::snprintf(Field(PEO_EXTRA), 37, "J%s%s", count, pass);
    fqx_TrimRight(Field(PEO_EXTRA));
    Photo(text);
    return 1;
}

FQX_EXPORT int SetBaseData(const unsigned char* text) {
    const char kind = Kind(text);
    if (kind == 'I')
        SetBaseData_wgr(text);
    else if (kind == 'J')
        SetBaseData_gat(text);
    else
        ResidentFields(text);
    SetFingerprintLength(0);
    return 1;
}

FQX_EXPORT int SetBaseData1(const unsigned char* text) { return fqx::ParseExtended(text, fqx::kFingerprintMax); }

}  // extern "C"

namespace fqx {

int ParseExtended(const unsigned char* text, int fingerprintAvailable) {
    std::memset(m_PeoInf, 0, kPersonSize);
    const char kind = Kind(text);
    if (kind == 'I') {
        SetBaseData_wgr(text);
        SetFingerprintLength(0);
        return 1;
    }
    if (kind == 'J')
        SetBaseData_gat(text);
    else
        ResidentFields(text);
    Fingerprint(text, fingerprintAvailable);
    return 1;
}

}  // namespace fqx
