/* The one-call read over USB and its record: the pieces of the card kind
 * joined by "|", the BMP appended to the caller's file. */
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "Exports.h"
#include "FqxRarod.h"
#include "ReaderInternal.h"

namespace {

/* Room for any field of the person record. */
constexpr size_t kPieceSize = 128;

char* Field(int offset) { return reinterpret_cast<char*>(m_PeoInf + offset); }

/* A copy of the field from its nth character on (empty when it is shorter). */
struct From {
    char text[kPieceSize] = {};
    From(int field, size_t n) {
        const char* f = Field(field);
        const size_t length = std::strlen(f);
        if (length > n) std::memcpy(text, f + n, std::min(length - n, sizeof text - 1));
    }
};

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

/* The pieces of the last card joined by "|" into out. Cutting the version
 * and the issue count writes a terminating zero into the person record
 * itself. */
void BuildRecord(char* out, size_t size) {
    char sexCode[16], nationCode[16];
    std::snprintf(sexCode, sizeof sexCode, "%s", g_ToStr(static_cast<unsigned>(g_sexCode)));
    std::snprintf(nationCode, sizeof nationCode, "%s", g_ToStr(static_cast<unsigned>(g_nationCode)));
    auto join = [&](std::initializer_list<const char*> pieces) {
        size_t at = 0;
        out[0] = '\0';
        bool first = true;
        for (const char* piece : pieces) {
            if (!first) fqx::AppendText(out, size, at, "|");
            fqx::AppendText(out, size, at, piece);
            first = false;
        }
    };
    if (Field(PEO_NATION)[0] == '\0') {
        /* Hong Kong, Macau and Taiwan: the extra field is "J", the issue
         * count, then the pass number. */
        const From pass(PEO_EXTRA, 3);
        if (std::strlen(Field(PEO_EXTRA)) > 3) Field(PEO_EXTRA)[3] = '\0';
        const From count(PEO_EXTRA, 1);
        join({Field(PEO_NAME), Field(PEO_SEX), "", Field(PEO_BIRTH), Field(PEO_ADDRESS), Field(PEO_NUMBER),
              Field(PEO_OFFICE), Field(PEO_VALID_FROM), Field(PEO_VALID_TO), sexCode, pass.text, count.text, "", "J"});
        return;
    }
    if (IsAsciiLetter(Field(PEO_ADDRESS)[0])) {
        /* Foreign permanent resident: the office field is the card version
         * (2 characters), then the issuing authority code. */
        const From authority(PEO_OFFICE, 2);
        if (std::strlen(Field(PEO_OFFICE)) > 2) Field(PEO_OFFICE)[2] = '\0';
        join({Field(PEO_ADDRESS), Field(PEO_SEX), Field(PEO_NATION), Field(PEO_BIRTH), "", Field(PEO_NUMBER),
              authority.text, Field(PEO_VALID_FROM), Field(PEO_VALID_TO), sexCode, "", "", Field(PEO_NAME),
              Field(PEO_OFFICE), "I"});
        return;
    }
    join({Field(PEO_NAME), Field(PEO_SEX), Field(PEO_NATION), Field(PEO_BIRTH), Field(PEO_ADDRESS),
          Field(PEO_NUMBER), Field(PEO_OFFICE), Field(PEO_VALID_FROM), Field(PEO_VALID_TO), sexCode, nationCode, "",
          "", "", "A"});
}

}  // namespace

extern "C" {

FQX_EXPORT int ID_GetInfo(int, intptr_t, int, int timeoutSeconds, const char* bmpPath, intptr_t, intptr_t, intptr_t,
                          char* text) {
    if (InitComm("usb") != 1) return -3;
    const uint32_t start = fqx::TickMs();
    const int64_t limit = static_cast<int64_t>(timeoutSeconds) * 1000;
    for (;;) {
        Authenticate();
        if (ReadCardCmd() == 0x90) break;
        if (static_cast<int64_t>(fqx::TickMs() - start) > limit) {
            CloseComm();
            return -11;
        }
    }
    if (bmpPath && *bmpPath) {
        const unsigned char* bmp = GetBMP(m_PeoInf + PEO_PHOTO);
        if (!bmp) {
            CloseComm();
            return -11;
        }
        WriteLog(bmpPath, bmp, fqx::kBmpSize);
    }
    if (text) {
        /* The longest record is 236 characters. */
        char record[512];
        BuildRecord(record, sizeof record);
        std::strcpy(text, record);
    }
    CloseComm();
    return 0;
}

}  // extern "C"
