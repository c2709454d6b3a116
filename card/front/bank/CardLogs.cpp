/* The card's two cyclic logs, the transaction log and the load (top-up) log
 * of the electronic-cash balance, read into one text of letter items: a
 * header of the record count ("%02d") and the first record's text length
 * ("%03d"), then the record texts back to back. */
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "CardCommands.h"
#include "CardInfo.h"
#include "FrontLibrary.h"
#include "TagStore.h"
#include "TextCodec.h"

extern "C" {
int Krwl_R7q_ParseOneRecord(const unsigned char* record, int len, char* out);
int Krwl_R7q_ParseDtFormat(const unsigned char* format, unsigned char* pairs);
int Krwl_R7q_ParseOneLoadDtRecord(const unsigned char* record, int len, const unsigned char* pairs, char* out);
}

namespace {

constexpr int kTimeOut = 20;
constexpr int kRecordSize = 45;
constexpr int kMaxFormatFields = 10;
constexpr int kLoadTextFields = 5;
/* Room for one record's text: two balances and five fields of up to 255 bytes. */
constexpr int kRecordTextMax = 4096;

/* The letters of the log fields. */
char LetterOf(int tag) {
    switch (tag) {
    case 0x9F02: return 'P';
    case 0x9F03: return 'Q';
    case 0x5F2A: return 'R';
    case 0x9C: return 'T';
    case 0x9A: return 'S';
    case 0x9F21: return 'U';
    case 0x9F1A: return 'V';
    case 0x9F4E: return 'W';
    case 0x9F36: return 'X';
    default: return 0;
    }
}

std::string Item(char letter, const std::string& value) {
    char head[8];
    std::snprintf(head, sizeof head, "%c%03d", letter, int(value.size()));
    return head + value;
}

std::string Merchant(const unsigned char* p, int n) {
    std::string s(reinterpret_cast<const char*>(p), size_t(n));
    for (char& c : s)
        if (c == '\0') c = ' ';
    return s;
}

/* A transaction counter as a decimal number of at least four digits; the
 * item's length says how many there are. */
std::string Counter(const unsigned char* p) {
    char digits[8];
    std::snprintf(digits, sizeof digits, "%04d", p[0] << 8 | p[1]);
    return digits;
}

struct LogEntry {
    int sfi, records;
};

LogEntry EntryOr(const unsigned char* entry, int length, LogEntry fallback) {
    return length >= 2 ? LogEntry{entry[0], entry[1]} : fallback;
}

/* Reads the records of a log: 0, or the failing exchange's code. */
template <typename Parse>
int ReadRecords(const LogEntry& log, std::string* records, int* count, int* firstLength, Parse parse) {
    for (int record = 1; record <= log.records; ++record) {
        unsigned char resp[kResponseSize] = {0};
        int respLen = 0;
        const int r = Krwl_R7q_ICC_Comm_Read_Record(ssICType, record, log.sfi, resp, &respLen, kTimeOut);
        if (r < 0) return r;
        if (r != kSwOk) break;
        char text[kRecordTextMax] = {0};
        const int n = parse(resp, respLen - 2, text);
        if (*count == 0) *firstLength = n;
        records->append(text, size_t(n));
        ++*count;
    }
    return 0;
}

std::string Header(int count, int firstLength) {
    char head[16];
    std::snprintf(head, sizeof head, "%02d%03d", count, firstLength);
    return head;
}

int TransactionLog(int ICtype, const char* AID, std::string* text) {
    int flag = 0;
    ssICType = Krwl_DoICType(ICtype, &flag);
    ClearTagStore();
    Application app;
    SelectApplication(ssICType, AID, &app);
    const LogEntry log = EntryOr(app.logEntry, app.logEntryLen, {11, 10});
    int result = 0;
    unsigned char format[256] = {0};
    const unsigned char tag9F4F[2] = {0x9F, 0x4F};
    if (Krwl_R7q_ICC_GetData(ssICType, tag9F4F, format, kTimeOut) != kSwOk || format[0] == 0 || format[1] != 0x9A) {
        result = -23;
    } else {
        std::string records;
        int count = 0, firstLength = 0;
        const int r = ReadRecords(log, &records, &count, &firstLength, Krwl_R7q_ParseOneRecord);
        if (r < 0) result = r - 22;
        else *text = Header(count, firstLength) + records;
    }
    Krwl_R7q_ICC_Poweroff(ssICType, kTimeOut);
    return result;
}

int LoadLog(int ICtype, const char* AID, std::string* text) {
    int flag = 0;
    ssICType = Krwl_DoICType(ICtype, &flag);
    ClearTagStore();
    Application app;
    if (SelectApplication(ssICType, AID, &app) == -1) {
        *text = Gb18030("IC卡上电错误 ");
        return -11001;
    }
    const LogEntry log = EntryOr(app.loadLogEntry, app.loadLogEntryLen, {12, 10});
    int result = 0;
    unsigned char format[256] = {0};
    const unsigned char tagDF4F[2] = {0xDF, 0x4F};
    if (Krwl_R7q_ICC_GetData(ssICType, tagDF4F, format, kTimeOut) != kSwOk) {
        *text = Gb18030("获取圈存记录格式错误");
        result = -11009;
    } else {
        unsigned char pairs[2 * kMaxFormatFields + 1] = {0};
        Krwl_R7q_ParseDtFormat(format, pairs);
        std::string records;
        int count = 0, firstLength = 0;
        const int r = ReadRecords(log, &records, &count, &firstLength,
                                  [&](const unsigned char* rec, int len, char* out) {
                                      return Krwl_R7q_ParseOneLoadDtRecord(rec, len, pairs, out);
                                  });
        if (r < 0) {
            *text = Gb18030("读记录错误 ");
            result = r - 22;
        } else {
            *text = Header(count, firstLength) + records;
        }
    }
    Krwl_R7q_ICC_Poweroff(ssICType, kTimeOut);
    return result;
}

}  // namespace

/* A transaction record in the expected format: S, U, P, Q, V, R, W, T and X
 * items (106 characters for counters up to 9999). */
CARDEON_API int Krwl_R7q_ParseOneRecord(const unsigned char* record, int len, char* out) try {
    unsigned char r[kRecordSize] = {0};
    std::memcpy(r, record, size_t(len < 0 ? 0 : len < kRecordSize ? len : kRecordSize));
    const std::string text = Item('S', HexText(r, 3)) + Item('U', HexText(r + 3, 3)) + Item('P', HexText(r + 6, 6)) +
                             Item('Q', HexText(r + 12, 6)) + Item('V', HexText(r + 18, 2)) +
                             Item('R', HexText(r + 20, 2)) + Item('W', Merchant(r + 22, 20)) +
                             Item('T', HexText(r + 42, 1)) + Item('X', Counter(r + 43));
    std::memcpy(out, text.c_str(), text.size() + 1);
    return int(text.size());
} catch (const std::exception&) {
    return kFrontFailed;
}

/* The (length, letter) pairs of a log format (its length byte first), up to
 * 10; a field whose tag is not a log field keeps its length with the letter
 * 0, so the fields behind it are still read from their places. */
CARDEON_API int Krwl_R7q_ParseDtFormat(const unsigned char* format, unsigned char* pairs) {
    const int length = format[0];
    const unsigned char* v = format + 1;
    int fields = 0;
    for (int i = 0; i < length && v[i] && fields < kMaxFormatFields;) {
        const int tagSize = v[i] == 0x9F || v[i] == 0x5F ? 2 : 1;
        if (i + tagSize >= length) break;
        const int tag = tagSize == 2 ? v[i] << 8 | v[i + 1] : v[i];
        pairs[2 * fields] = v[i + tagSize];
        pairs[2 * fields + 1] = (unsigned char)LetterOf(tag);
        ++fields;
        i += tagSize + 1;
    }
    return -1;
}

/* A load record: the balances before and after (P, Q), then the first five
 * log fields of the format. Every item's length is that of its value (20
 * bytes of a merchant name, four or five digits of a counter) whatever the
 * format's length is, so that the text reads item by item. */
CARDEON_API int Krwl_R7q_ParseOneLoadDtRecord(const unsigned char* record, int len, const unsigned char* pairs,
                                              char* out) try {
    unsigned char r[kResponseSize] = {0};
    std::memcpy(r, record, size_t(len < 0 ? 0 : len < kResponseSize ? len : kResponseSize));
    std::string text = Item('P', HexText(r + 2, 6)) + Item('Q', HexText(r + 8, 6));
    int at = 14, shown = 0;
    for (int f = 0; f < kMaxFormatFields && pairs[2 * f] && at < kResponseSize; ++f) {
        const int length = pairs[2 * f];
        const char letter = char(pairs[2 * f + 1]);
        if (letter && shown < kLoadTextFields && at + length <= kResponseSize) {
            if (letter == 'W') text += Item('W', Merchant(r + at, 20 < kResponseSize - at ? 20 : kResponseSize - at));
            else if (letter == 'X') text += Item('X', Counter(r + at));
            else text += Item(letter, HexText(r + at, length));
            ++shown;
        }
        at += length;
    }
    std::memcpy(out, text.c_str(), text.size() + 1);
    return int(text.size());
} catch (const std::exception&) {
    return kFrontFailed;
}

CARDEON_API int Krwl_ICRT_GetTrDetail(int, int, int ICtype, const char* AID, char* out, int) try {
    std::string text;
    const int r = TransactionLog(ICtype, AID, &text);
    if (CopyResult(text, out, kResultTextSize) != 0) {
        out[0] = '\0';
        return kResultTooLong;
    }
    return r;
} catch (const std::exception&) {
    return kFrontFailed;
}

CARDEON_API int Krwl_ICRT_GetLoadDetail(int, int, int ICtype, const char* AID, char* out, int) try {
    std::string text;
    const int r = LoadLog(ICtype, AID, &text);
    if (CopyResult(text, out, kResultTextSize) != 0) {
        out[0] = '\0';
        return kResultTooLong;
    }
    return r;
} catch (const std::exception&) {
    return kFrontFailed;
}

CARDEON_API int IccGetTrDetail(int ICtype, const char* AID, char* TxDetail) try {
    return Krwl_ICRT_GetTrDetail(0, 1, ICtype, AID, TxDetail, kTimeOut);
} catch (const std::exception&) {
    return kFrontFailed;
}

CARDEON_API int IccGetLoadDetail(int ICtype, const char* AID, char* TxDetail) try {
    return Krwl_ICRT_GetLoadDetail(0, 1, ICtype, AID, TxDetail, kTimeOut);
} catch (const std::exception&) {
    return kFrontFailed;
}
