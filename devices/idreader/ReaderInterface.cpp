/* The caller-facing face of the library: opening and closing the reader,
 * reading the card into the text record with its photo, the identity and
 * version calls, and the raw-reply formatter. */
#include <strings.h>

#include <cstdio>
#include <cstring>

#include "Exports.h"
#include "FqxRarod.h"
#include "ReaderInternal.h"

namespace {

constexpr int kTextBuffer = 500;
constexpr int kPlainReplyLength = 1288;  /* the length field of a plain read's reply */

const char* Field(int offset) { return reinterpret_cast<const char*>(m_PeoInf + offset); }

int16_t FingerprintLength() {
    int16_t length;
    std::memcpy(&length, m_PeoInf + PEO_FP_LENGTH, sizeof length);
    return length;
}

/* The rest of a read once the card answered: the text record, then the
 * BMP, then the photo records. */
int Deliver(char* text, unsigned char* photo, unsigned char* bmp) {
    char record[kTextBuffer] = {};
    fqx::BuildTextRecord(record, sizeof record);
    if (text) std::strcpy(text, record);
    if (bmp) {
        const unsigned char* decoded = GetBMP(m_PeoInf + PEO_PHOTO);
        if (!decoded) return 0;
        std::memcpy(bmp, decoded, fqx::kBmpSize);
    }
    if (photo) {
        std::memcpy(photo, m_PeoInf + PEO_PHOTO, fqx::kPhotoSize);
        sss(m_PeoInf + PEO_PHOTO, photo + fqx::kPhotoSize);
    }
    return 1;
}

int Read(int (*command)(), char* text, unsigned char* photo, unsigned char* bmp) {
    const int result = command();
    if (result != 0x90) {
        std::printf("ReadCard error:%d\n", result);
        return result;
    }
    return Deliver(text, photo, bmp);
}

}  // namespace

namespace fqx {

void AppendText(char* out, size_t size, size_t& at, const char* text) {
    const int n = std::snprintf(out + at, size - at, "%s", text);
    if (n > 0) at = at + size_t(n) < size ? at + size_t(n) : size - 1;
}

void BuildTextRecord(char* out, size_t size) {
    const int fields[] = {PEO_NAME, PEO_SEX, PEO_NATION, PEO_BIRTH, PEO_ADDRESS, PEO_NUMBER,
                          PEO_OFFICE, PEO_VALID_FROM, PEO_VALID_TO, PEO_EXTRA};
    size_t at = 0;
    out[0] = '\0';
    for (int field : fields) {
        AppendText(out, size, at, Field(field));
        AppendText(out, size, at, field == PEO_VALID_FROM ? "-" : "|");
    }
}

}  // namespace fqx

extern "C" {

FQX_EXPORT char g_szInt[100];

FQX_EXPORT char* g_ToStr(unsigned int value) {
    std::snprintf(g_szInt, sizeof g_szInt, "%u", value);
    return g_szInt;
}

FQX_EXPORT int InitComm(const char* port) {
    if (OpenPort(port) != 1) {
        ClosePort();
        return 0;
    }
    if (strcasecmp(port, "usb") == 0) return 1;
    if (ReadSamIdCmd() != 0x90) {
        ClosePort();
        return -2;
    }
    return 1;
}

FQX_EXPORT int InitTtyDev(const char* port, int baud) {
    g_iBaud = baud;
    if (OpenPort(port) != 1) {
        ClosePort();
        return -1;
    }
    if (ReadSamIdCmd() != 0x90) {
        ClosePort();
        return -2;
    }
    return 1;
}

FQX_EXPORT void CloseComm(void) { ClosePort(); }

FQX_EXPORT int Authenticate(void) {
    FindCardCmd();
    return SelCardCmd();
}

FQX_EXPORT int ReadCard(char* text, unsigned char* photo, unsigned char* bmp) {
    return Read(ReadCardCmd, text, photo, bmp);
}

FQX_EXPORT int ReadCardExt(char* text, unsigned char* photo, unsigned char* bmp) {
    return Read(ReadCardCmdExt, text, photo, bmp);
}

FQX_EXPORT int GetFingerData(unsigned char* out) {
    const int length = FingerprintLength();
    if (length <= 0) return 0;
    std::memcpy(out, m_PeoInf + PEO_FP_DATA, static_cast<size_t>(length));
    return length;
}

FQX_EXPORT int WltToBmp(const unsigned char* record, unsigned char* out) {
    if (!GetBMP(record)) return 0;
    if (out) std::memcpy(out, g_szBmpData, sizeof g_szBmpData);
    return 1;
}

FQX_EXPORT int ReadCardId(unsigned char* out) {
    const int result = ReadCardIdCmd();
    if (result == 0x90) std::memcpy(out, m_szData + 10, 8);
    return result;
}

FQX_EXPORT int ReadACardId(unsigned char* out) {
    const int result = ReadACardIdCmd();
    if (result == 0x90) std::memcpy(out, m_szData + 10, 9);
    return result;
}

/* The reply data: the frame's length less 4 bytes, within the frame. */
FQX_EXPORT int GetVer(unsigned char* out) {
    const int result = GetVerCmd();
    if (result == 0x90) {
        int n = (m_szData[5] << 8 | m_szData[6]) - 4;
        if (n > m_iPos - 11) n = m_iPos - 11;
        if (n > 0) std::memcpy(out, m_szData + 10, static_cast<size_t>(n));
    }
    return result;
}

FQX_EXPORT int GetSamdId(char* text) {
    if (ReadSamIdCmd() != 0x90) return 0;
    std::strcpy(text, m_szSamid);
    return 1;
}

FQX_EXPORT char* GetUsbPath(void) { return UsbFileName[0] ? UsbFileName : nullptr; }

FQX_EXPORT int GetCmdA03Data(const unsigned char* reply, char* text, unsigned char* bmp) {
    const int length = reply[5] << 8 | reply[6];
    SetBaseData(reply + (length == kPlainReplyLength ? fqx::kPlainTextAt : fqx::kExtendedTextAt));
    char record[1024] = {};
    fqx::BuildTextRecord(record, sizeof record);
    if (text) std::strcpy(text, record);
    if (bmp) {
        const unsigned char* decoded = GetBMP(m_PeoInf + PEO_PHOTO);
        if (decoded) std::memcpy(bmp, decoded, fqx::kBmpSize);
    }
    return 0;
}

}  // extern "C"
