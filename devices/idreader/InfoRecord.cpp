/* The one-call read over USB and its record: the pieces of the card kind
 * joined by "|", the BMP appended to the caller's file. */
#include <cstring>
#include <string>
#include <vector>

#include "Exports.h"
#include "FqxRarod.h"
#include "ReaderInternal.h"

namespace {

char* Field(int offset) { return reinterpret_cast<char*>(m_PeoInf + offset); }

/* The field from its nth character on (empty when it is shorter). */
std::string From(int field, size_t n) {
    const char* text = Field(field);
    return std::strlen(text) > n ? std::string(text + n) : std::string();
}

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

/* The pieces of the last card. Cutting the version and the issue count
 * writes a terminating zero into the person record itself. */
std::vector<std::string> Pieces() {
    const std::string sexCode = g_ToStr(static_cast<unsigned>(g_sexCode));
    if (Field(PEO_NATION)[0] == '\0') {
        /* Hong Kong, Macau and Taiwan: the extra field is "J", the issue
         * count, then the pass number. */
        const std::string pass = From(PEO_EXTRA, 3);
        if (std::strlen(Field(PEO_EXTRA)) > 3) Field(PEO_EXTRA)[3] = '\0';
        const std::string count = From(PEO_EXTRA, 1);
        return {Field(PEO_NAME), Field(PEO_SEX), "", Field(PEO_BIRTH), Field(PEO_ADDRESS), Field(PEO_NUMBER),
                Field(PEO_OFFICE), Field(PEO_VALID_FROM), Field(PEO_VALID_TO), sexCode, pass, count, "", "J"};
    }
    if (IsAsciiLetter(Field(PEO_ADDRESS)[0])) {
        /* Foreign permanent resident: the office field is the card version
         * (2 characters), then the issuing authority code. */
        const std::string authority = From(PEO_OFFICE, 2);
        if (std::strlen(Field(PEO_OFFICE)) > 2) Field(PEO_OFFICE)[2] = '\0';
        return {Field(PEO_ADDRESS), Field(PEO_SEX), Field(PEO_NATION), Field(PEO_BIRTH), "", Field(PEO_NUMBER),
                authority, Field(PEO_VALID_FROM), Field(PEO_VALID_TO), sexCode, "", "", Field(PEO_NAME),
                Field(PEO_OFFICE), "I"};
    }
    const std::string nationCode = g_ToStr(static_cast<unsigned>(g_nationCode));
    return {Field(PEO_NAME), Field(PEO_SEX), Field(PEO_NATION), Field(PEO_BIRTH), Field(PEO_ADDRESS),
            Field(PEO_NUMBER), Field(PEO_OFFICE), Field(PEO_VALID_FROM), Field(PEO_VALID_TO), sexCode, nationCode,
            "", "", "", "A"};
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
        const std::vector<std::string> pieces = Pieces();
        std::string record;
        for (size_t i = 0; i < pieces.size(); ++i) record += (i ? "|" : "") + pieces[i];
        std::strcpy(text, record.c_str());
    }
    CloseComm();
    return 0;
}

}  // extern "C"
