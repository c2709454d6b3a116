#include "IccTrace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <vector>

#include "FrontLibrary.h"
#include "Tlv.h"

namespace {

constexpr long kRollOverSize = 2097152;
/* CLA, INS, P1, P2 and the length byte of a command. */
constexpr int kCommandHead = 5;

bool IsFirstCheckLogFile = true;
bool IsWriteIccLog = false;

std::string TimeStamp() {
    struct timeval tv;
    gettimeofday(&tv, nullptr);
    struct tm local;
    localtime_r(&tv.tv_sec, &local);
    char text[64];
    const size_t n = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    std::snprintf(text + n, sizeof text - n, " %03ld", long(tv.tv_usec / 1000));
    return text;
}

int OpenAppend(const char* path) { return open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600); }

void WriteAll(int fd, const std::string& s) {
    for (size_t at = 0; at < s.size();) {
        const ssize_t n = write(fd, s.data() + at, s.size() - at);
        if (n <= 0) return;
        at += size_t(n);
    }
}

std::string Formatted(const std::string& conversion, const void* value, int len) {
    const auto* bytes = static_cast<const unsigned char*>(value);
    char number[64];
    if (conversion == "%s") {
        const char* text = static_cast<const char*>(value);
        return (len > 0 ? std::string(text, strnlen(text, size_t(len))) : std::string(text)) + "\n";
    }
    if (conversion == "%d") {
        std::snprintf(number, sizeof number, "%d", *static_cast<const int*>(value));
        return std::string(number) + "\n";
    }
    if (conversion == "%02x") {
        std::string out;
        for (int i = 0; i < len; ++i) {
            std::snprintf(number, sizeof number, "%02x ", bytes[i]);
            out += number;
        }
        return out + "\n";
    }
    if (conversion == "%x") {
        std::snprintf(number, sizeof number, "%0*x", len, *static_cast<const unsigned*>(value));
        return std::string(number) + "\n";
    }
    if (conversion == "%c") return std::string(reinterpret_cast<const char*>(bytes), size_t(len > 0 ? len : 0)) + "\n\n";
    return std::string();
}

/* Tags whose values a trace hides: the card number (shown as its first six
 * and last four digits) and the track data. */
bool IsTrackTag(unsigned tag) { return tag == 0x57 || tag == 0x56 || tag == 0x9F1F || tag == 0x9F20 || tag == 0x9F6B; }
constexpr unsigned kPanTag = 0x5A;

/* Marks the bytes of sensitive values inside data, walked as BER-TLV in
 * strict mode with constructed elements entered. Data that does not parse
 * is marked whole: where its elements lie is unknown, and so is where a
 * card number or track data would be. */
void MarkSensitive(const unsigned char* base, unsigned char* data, int len, std::vector<bool>& hide) {
    _TlvData* list = nullptr;
    const int count = unpack_tlv_data(&list, data, len, 1);
    if (count < 0) {
        for (int b = 0; b < len; ++b) hide[size_t(data - base + b)] = true;
        return;
    }
    for (int i = 0; i < count; ++i) {
        const _TlvData& e = list[i];
        const unsigned tag = e.tag.size == 2 ? unsigned(e.tag.data[0]) << 8 | e.tag.data[1] : e.tag.data[0];
        if (e.val.size <= 0) continue;
        const size_t at = size_t(e.val.data - base);
        if (tag == kPanTag) {
            for (int b = 3; b < e.val.size - 2; ++b) hide[at + size_t(b)] = true;
        } else if (IsTrackTag(tag)) {
            for (int b = 0; b < e.val.size; ++b) hide[at + size_t(b)] = true;
        } else if (e.tag.data[0] & 0x20) {
            MarkSensitive(base, e.val.data, e.val.size, hide);
        }
    }
    std::free(list);
}

/* The items of the tag-store dump: tag, one length byte, value. */
void MarkStoreItems(const std::vector<unsigned char>& data, std::vector<bool>& hide) {
    for (size_t at = 0; at < data.size();) {
        unsigned tag = data[at];
        size_t tagSize = 1;
        if ((tag & 0x1F) == 0x1F && at + 1 < data.size()) tag = tag << 8 | data[at + 1], tagSize = 2;
        if (at + tagSize >= data.size()) return;
        const size_t length = data[at + tagSize], value = at + tagSize + 1;
        if (value + length > data.size()) return;
        for (size_t b = 0; b < length; ++b)
            if (IsTrackTag(tag) || (tag == kPanTag && b >= 3 && b + 2 < length)) hide[value + b] = true;
        at = value + length;
    }
}

std::string Spaced(const std::vector<unsigned char>& data, const std::vector<bool>& hide) {
    std::string out;
    char pair[4];
    for (size_t i = 0; i < data.size(); ++i) {
        std::snprintf(pair, sizeof pair, "%02x ", data[i]);
        out += hide[i] ? "** " : pair;
    }
    return out;
}

}  // namespace

CARDEON_API void Krwl_writeLog(const char* path, const char* format, const void* value, int len) try {
    int fd = OpenAppend(path);
    if (fd < 0) return;
    struct stat st;
    if (fstat(fd, &st) == 0 && st.st_size > kRollOverSize) {
        close(fd);
        const std::string backup = std::string(path) + ".bak";
        unlink(backup.c_str());
        rename(path, backup.c_str());
        if ((fd = OpenAppend(path)) < 0) return;
    }
    const std::string f = format ? format : "";
    const size_t percent = f.find('%');
    const std::string prefix = percent == std::string::npos ? std::string() : f.substr(0, percent);
    const std::string conversion = percent == std::string::npos ? "%s" : f.substr(percent, 5);
    /* A missing value is marked without the blank after the time stamp and without a line feed. */
    if (!value) WriteAll(fd, "[" + TimeStamp() + "]" + prefix + "NULL");
    else if (const std::string body = Formatted(conversion, value, len); !body.empty())
        WriteAll(fd, "[" + TimeStamp() + "] " + prefix + body);
    close(fd);
} catch (const std::exception&) {
}

CARDEON_API void Krwl_debugWriteLogLen(const char* format, const void* value, int len) try {
    if (IsFirstCheckLogFile) {
        IsFirstCheckLogFile = false;
        IsWriteIccLog = access("icc.txt", F_OK) == 0;
    }
    if (IsWriteIccLog) Krwl_writeLog(BesideLibrary("icc.txt").c_str(), format, value, len);
} catch (const std::exception&) {
}

std::string MaskedBytes(const unsigned char* data, int len) {
    std::vector<unsigned char> copy(data, data + (len > 0 ? len : 0));
    std::vector<bool> hide(copy.size(), false);
    MarkSensitive(copy.data(), copy.data(), int(copy.size()), hide);
    return Spaced(copy, hide);
}

std::string MaskedLetterList(const char* text, int len) {
    std::string out(text, size_t(len > 0 ? len : 0));
    for (size_t at = 0; at + 4 <= out.size();) {
        const char letter = out[at];
        const size_t n = size_t(std::atoi(out.substr(at + 1, 3).c_str()));
        const size_t value = at + 4, end = std::min(out.size(), value + n);
        for (size_t i = value; i < end; ++i) {
            const size_t k = i - value;
            if (letter == 'K' || letter == 'L' || (letter == 'A' && k >= 6 && k + 4 < n)) out[i] = '*';
        }
        at = value + n;
    }
    return out;
}

void TraceBytes(const char* label, const unsigned char* data, int len) {
    if (IsFirstCheckLogFile || IsWriteIccLog) {
        const std::string text = MaskedBytes(data, len);
        Krwl_debugWriteLogLen((std::string(label) + "%s").c_str(), text.c_str(), 0);
    }
}

void TraceCommand(const char* label, const unsigned char* cmd, int len) {
    if (!(IsFirstCheckLogFile || IsWriteIccLog)) return;
    const int head = len < kCommandHead ? (len > 0 ? len : 0) : kCommandHead;
    std::vector<unsigned char> bytes(cmd, cmd + head);
    const std::string text = Spaced(bytes, std::vector<bool>(bytes.size(), false)) + MaskedBytes(cmd + head, len - head);
    Krwl_debugWriteLogLen((std::string(label) + "%s").c_str(), text.c_str(), 0);
}

void TraceAnswer(const char* label, const unsigned char* resp, int len) {
    if (!(IsFirstCheckLogFile || IsWriteIccLog)) return;
    const int data = len >= 2 ? len - 2 : 0;
    std::vector<unsigned char> sw(resp + data, resp + (len > data ? len : data));
    const std::string text = MaskedBytes(resp, data) + Spaced(sw, std::vector<bool>(sw.size(), false));
    Krwl_debugWriteLogLen((std::string(label) + "%s").c_str(), text.c_str(), 0);
}

void TraceLetterList(const char* label, const char* text, int len) {
    if (IsFirstCheckLogFile || IsWriteIccLog) {
        const std::string masked = MaskedLetterList(text, len);
        Krwl_debugWriteLogLen((std::string(label) + "%s").c_str(), masked.c_str(), 0);
    }
}

void TraceStoreHex(const char* label, const char* hex) {
    if (!(IsFirstCheckLogFile || IsWriteIccLog)) return;
    std::vector<unsigned char> data;
    for (size_t i = 0; hex[i] && hex[i + 1]; i += 2) {
        const char pair[3] = {hex[i], hex[i + 1], '\0'};
        data.push_back((unsigned char)std::strtol(pair, nullptr, 16));
    }
    std::vector<bool> hide(data.size(), false);
    MarkStoreItems(data, hide);
    const std::string text = Spaced(data, hide);
    Krwl_debugWriteLogLen((std::string(label) + "%s").c_str(), text.c_str(), 0);
}

void TraceText(const char* label, const char* text) {
    Krwl_debugWriteLogLen((std::string(label) + "%s").c_str(), text ? text : "", 0);
}

void TraceInt(const char* label, int value) { Krwl_debugWriteLogLen((std::string(label) + "%d").c_str(), &value, 0); }
