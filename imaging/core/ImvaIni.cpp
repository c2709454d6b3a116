/*
 * Looks up settings in INI files and in the driver's debug configuration, and converts their text
 * into the caller's typed output. ReadScannerSettings tries several sections in turn through
 * ReadIniFile, which opens the file, scans it line by line and lets ConvertValue store the first
 * usable value. The file comes from the folder given to SetIniFolder, or else from the folder of
 * the library itself, which GetCurrentPath finds once and keeps. Offsets of sections already found
 * are cached across calls, and a change of folder drops them.
 */
#include "ImvaSettings.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ImvaDebug.h"

namespace imva {

namespace {

constexpr const char* kSrc = "Public.c";
constexpr uint32_t kLogError = 0x80000001;
constexpr uint32_t kLogResult = 0x80000003;
constexpr uint32_t kLogTrace = 0x80000009;
constexpr uint32_t kLogDetail = 0x8000000F;

constexpr int32_t kNotFound = -1009;
constexpr int32_t kBadValue = -1015;
constexpr int32_t kBadArgument = -4003;
constexpr int32_t kNoFile = -4005;
constexpr int32_t kScannerBadArgument = -4007;

// A line buffer needs one character more than this for the terminator; longer lines arrive in
// pieces.
constexpr size_t kIniLineMax = 259;      /* characters per line read from the INI file */
constexpr size_t kIniFolderSize = 260;
constexpr size_t kPathCacheSize = 320;
constexpr size_t kSectionNameSize = 262;
// Once all entries are taken, further sections are not remembered and are searched from the top of
// the file at each call.
constexpr int kSectionCacheEntries = 5;
constexpr size_t kSeriesSize = 260;

// An empty string means that no folder is set, and ReadIniFile then goes straight to the library's
// folder.
char gIniFolder[kIniFolderSize];

char gPathCache[kPathCacheSize];
// 0 means that the folder has not been found yet. A failed search leaves it at 0, so the next call
// tries again.
uint32_t gPathCacheLength;

struct SectionCacheEntry {
    bool used;
    char name[kSectionNameSize];
    // Start of the section's header line, not of the line after it: the scan reads and matches the
    // header again from here.
    long offset;
};
SectionCacheEntry gSectionCache[kSectionCacheEntries];

const char* Txt(const char* s) { return s ? s : "(null)"; }

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// a is a stretch within a line and need not end at aLength, so the lengths are compared first.
// Case is ignored.
bool SameName(const char* a, size_t aLength, const char* b) {
    return strlen(b) == aLength && strncasecmp(a, b, aLength) == 0;
}

/* Reads the next piece of a line, at most kIniLineMax characters, without its
 * '\n' and a '\r' before it. *continues tells whether the line goes on after
 * the piece. Returns false at the end of the file. */
bool ReadIniLine(FILE* fp, char* line, bool* continues) {
    size_t n = 0;
    int c;
    *continues = false;
    while ((c = getc(fp)) != EOF) {
        if (c == '\n') {
            // A '\r' counts as part of the line end only right before the '\n'; one left at the
            // end of the file is taken off by Trim.
            if (n > 0 && line[n - 1] == '\r') --n;
            line[n] = '\0';
            return true;
        }
        // The '\n' test comes first, so a line of exactly 259 characters still ends normally. Only
        // a 260th character is put back and opens the next piece.
        if (n == kIniLineMax) {
            ungetc(c, fp);
            *continues = true;
            line[n] = '\0';
            return true;
        }
        line[n++] = static_cast<char>(c);
    }
    line[n] = '\0';
    // A last line without '\n' is still delivered; the call after it finds no characters and
    // reports the end.
    return n > 0;
}

/* Trims blanks in place; returns the start of the text, *length its length. */
char* Trim(char* line, size_t* length) {
    while (IsBlank(*line)) ++line;
    size_t n = strlen(line);
    while (n > 0 && IsBlank(line[n - 1])) --n;
    line[n] = '\0';
    *length = n;
    return line;
}

bool IsHeader(const char* text, size_t length) {
    // The length test keeps "[]" from counting as a header with an empty name.
    return length > 2 && text[0] == '[' && text[length - 1] == ']';
}

/* Converts a decimal value for 'i' and 'd': characters before the first digit
 * are skipped, each '-' among them makes the number negative, '+' positive. */
bool ConvertDecimal(const char* value, int32_t* out) {
    // The last sign before the digits decides: "--5" gives -5 and "-+5" gives 5. Text after the
    // digits is ignored, so "12px" gives 12.
    bool negative = false;
    const char* p = value;
    for (; *p && !IsDigit(*p); ++p) {
        if (*p == '-') negative = true;
        else if (*p == '+') negative = false;
    }
    if (!*p) return false;
    int64_t number = 0;
    for (; IsDigit(*p); ++p) {
        number = number * 10 + (*p - '0');
        // Held at 2^31 after each digit, so a long run of digits cannot overflow the 64-bit
        // number. The limit is one above INT32_MAX so that -2147483648 can still be reached; the
        // positive case is cut back below.
        if (number > static_cast<int64_t>(INT32_MAX) + 1) number = static_cast<int64_t>(INT32_MAX) + 1;
    }
    if (negative) number = -number;
    if (number > INT32_MAX) number = INT32_MAX;
    *out = static_cast<int32_t>(number);
    return true;
}

/* Converts a value for 'x' and 'X': hexadecimal after "0x" or "0X", else
 * decimal; large numbers saturate. */
bool ConvertWide(const char* value, uint64_t* out) {
    const char* p = value;
    while (*p && !IsDigit(*p)) ++p;
    if (!*p) return false;
    uint64_t number = 0;
    // A bare "0x" fails the p[2] test and is read as the decimal 0. Signs are skipped with the
    // other leading characters, so "-5" gives 5.
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && p[2] != '\0') {
        for (p += 2; HexValue(*p) >= 0; ++p) {
            // The test comes before the shift, which would otherwise push the top digit out. Once
            // saturated, the number stays at UINT64_MAX whatever digits follow.
            number = number > (UINT64_MAX >> 4) ? UINT64_MAX : (number << 4) | static_cast<uint64_t>(HexValue(*p));
        }
    } else {
        for (; IsDigit(*p); ++p) {
            uint64_t digit = static_cast<uint64_t>(*p - '0');
            // Rearranged from number * 10 + digit > UINT64_MAX, which could not be tested directly
            // because the product itself may wrap.
            number = number > (UINT64_MAX - digit) / 10 ? UINT64_MAX : number * 10 + digit;
        }
    }
    *out = number;
    return true;
}

// No lets the search go on to later lines, as if the key had not been there; WrongType ends the
// read with an error, since no other line could suit the request.
enum class Take { No, Yes, WrongType };

/* Converts a key's value into the caller's output by type. */
Take ConvertValue(const char* value, void* output, uint32_t* size, char type) {
    switch (type) {
    // *size is set here and not read, so the caller must provide room for four bytes whatever it
    // passed in.
    case 'i':
    case 'd': {
        int32_t number;
        if (!ConvertDecimal(value, &number)) return Take::No;
        memcpy(output, &number, sizeof number);
        *size = sizeof number;
        return Take::Yes;
    }
    case 'x':
    case 'X': {
        // Wide values need a *size of exactly 8 on entry; it serves as a check and is left
        // unchanged.
        if (*size != sizeof(uint64_t)) return Take::WrongType;
        uint64_t number;
        if (!ConvertWide(value, &number)) return Take::No;
        memcpy(output, &number, sizeof number);
        return Take::Yes;
    }
    case 's': {
        if (*size == 0) return Take::WrongType;
        size_t length = strlen(value);
        // An empty value counts as missing, so "Key=" falls through to a later line or another
        // section.
        if (length == 0) return Take::No;
        size_t copied = length < *size ? length : *size - 1;
        memcpy(output, value, copied);
        static_cast<char*>(output)[copied] = '\0';
        // On success *size becomes the text length without the terminator: "ABC" into 10 bytes
        // gives 3. A text that is cut leaves it alone: "ABCDEFGH" into 4 bytes stores "ABC" and
        // *size stays 4.
        if (length < *size) *size = static_cast<uint32_t>(length);
        return Take::Yes;
    }
    default:
        return Take::WrongType;
    }
}

/* Joins a folder and a file name with a '/' unless the folder ends in '/' or '\'. */
std::string JoinPath(const char* folder, const char* name) {
    std::string path = folder;
    if (!path.empty() && path.back() != '/' && path.back() != '\\') path += '/';
    return path + name;
}

FILE* OpenIni(const std::string& path) {
    // The 'e' keeps the descriptor from being inherited by programs the process starts.
    FILE* fp = fopen(path.c_str(), "re");
    if (fp) IMVA_LOG(kLogTrace, kSrc, "Open INI file succeed! Path=%s\n", path.c_str());
    else IMVA_LOG(kLogTrace, kSrc, "Open INI file failed! Try next. Path=%s\n", path.c_str());
    return fp;
}

/* Finds the folder of the file that holds this library's code: the loader's
 * name for it, else the memory map entry that contains the code. The result
 * ends in '/'. */
bool FindLibraryFolder(std::string* folder) {
    // The address of a function in this library serves as the mark by which both searches
    // recognise its file.
    void* self = reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(&GetCurrentPath));
    Dl_info info{};
    // A name without a '/' is not used, because realpath would resolve it against the current
    // directory and not where the loader found it.
    if (dladdr(self, &info) != 0 && info.dli_fname && strchr(info.dli_fname, '/')) {
        char resolved[PATH_MAX];
        if (realpath(info.dli_fname, resolved)) {
            std::string path = resolved;
            size_t slash = path.rfind('/');
            *folder = path.substr(0, slash + 1);
            return true;
        }
    }

    int fd = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const uintptr_t address = reinterpret_cast<uintptr_t>(self);
    char line[2048];
    char chunk[2048];
    char* cursor = nullptr;
    bool found = false;
    while (!found && ImvaGetLineFromAFileDescriptor(fd, line, sizeof line, chunk, sizeof chunk, &cursor) == 0) {
        // Only private executable mappings can hold the code, so the data mappings of the same
        // file are passed over.
        if (!strstr(line, " r-xp ")) continue;
        char* firstSlash = strchr(line, '/');
        if (!firstSlash) continue;
        char* end = nullptr;
        const char* p = line;
        while (*p == ' ' || *p == '\t') ++p;
        unsigned long long start = strtoull(p, &end, 16);
        // An entry begins with its range as two hexadecimal numbers joined by '-'; a line that
        // does not parse that way is skipped.
        if (end == p || *end != '-') continue;
        p = end + 1;
        unsigned long long stop = strtoull(p, &end, 16);
        // The end address is exclusive, so an address equal to stop belongs to the next mapping.
        if (end == p || address < start || address >= stop) continue;
        // Cannot be null, since the line is known to hold at least one '/'. The + 1 below keeps
        // that slash in the folder.
        char* lastSlash = strrchr(firstSlash, '/');
        *folder = std::string(firstSlash, static_cast<size_t>(lastSlash - firstSlash + 1));
        found = true;
    }
    close(fd);
    return found;
}

}  // namespace

// Null or an empty text clears the folder. Longer folders are cut to 259 characters.
void SetIniFolder(const char* folder) {
    char previous[kIniFolderSize];
    memcpy(previous, gIniFolder, sizeof previous);
    if (!folder || !*folder) {
        memset(gIniFolder, 0, sizeof gIniFolder);
    } else {
        size_t length = strnlen(folder, kIniFolderSize - 1);
        memcpy(gIniFolder, folder, length);
        gIniFolder[length] = '\0';
        // The added '/' and the terminator behind it need two more places. A folder too long for
        // that stays without the slash, and JoinPath puts it in when the path is built.
        if (length <= kIniFolderSize - 3 && folder[length - 1] != '/' && folder[length - 1] != '\\') {
            gIniFolder[length] = '/';
            gIniFolder[length + 1] = '\0';
        }
    }
    /* The section offsets belong to the file of the old folder. */
    if (strcmp(previous, gIniFolder) != 0) memset(gSectionCache, 0, sizeof gSectionCache);
}

const char* IniFolder() { return gIniFolder; }

// A null key only asks whether the section exists; a null section searches for the key in all of
// them. The result is 0 when found, kNotFound when the file has no usable entry, kNoFile when no
// file could be opened and kBadArgument for unusable arguments.
int32_t ReadIniFile(const char* file, const char* section, const char* key, void* output, uint32_t* size,
                    char type) {
    if (!file) {
        IMVA_LOG(kLogError, kSrc, "Error!! Wrong input filename=%s.\n", Txt(file));
        return kBadArgument;
    }
    if (!*file) {
        IMVA_LOG(kLogTrace, kSrc, "Warning!! No INI filename! Use default name. Original filename=%s.\n", file);
        file = kIniFileName;
    }
    IMVA_LOG(kLogTrace, kSrc, "In: pInputFileName=%s\n", file);
    if (section) IMVA_LOG(kLogTrace, kSrc, "In: sectionName=%s\n", section);
    if (key) IMVA_LOG(kLogTrace, kSrc, "In: keyName=%s, cType=%c\n", key, type);
    if ((!section && !key) || (key && (!output || !size))) {
        IMVA_LOG(kLogError, kSrc, "Wrong input argv, Out=%d.\n", kBadArgument);
        return kBadArgument;
    }

    const bool defaultFile = strcmp(file, kIniFileName) == 0;
    FILE* fp = nullptr;
    // The set folder applies to the default file name alone. If the file cannot be opened there,
    // or another name was asked for, the library's folder is tried.
    if (defaultFile && gIniFolder[0]) fp = OpenIni(JoinPath(gIniFolder, file));
    if (!fp) {
        char folder[kPathCacheSize];
        if (GetCurrentPath(sizeof folder, folder) > 0) fp = OpenIni(JoinPath(folder, file));
    }
    if (!fp) {
        IMVA_LOG(kLogTrace, kSrc, "Open INI file failed and can't get current path! Out=%d.\n", kNoFile);
        return kNoFile;
    }

    // The stream uses this array until it is closed, so fp must not outlive the function, and
    // setvbuf has to come before the first read.
    char streamBuffer[1024];
    if (setvbuf(fp, streamBuffer, _IOFBF, sizeof streamBuffer) == 0)
        IMVA_LOG(kLogDetail, kSrc, "Open INI file with buffer, Mode=%d.\n", _IOFBF);
    else
        IMVA_LOG(kLogTrace, kSrc, "Open INI file with buffer failed, Mode=%d.\n", _IOFBF);
    fseek(fp, 0, SEEK_SET);

    SectionCacheEntry* newEntry = nullptr;
    // The cache holds offsets without a file name, so only the default file may use it. The length
    // limit guarantees that the name fits an entry with its terminator.
    if (defaultFile && section && *section && key && *key && strlen(section) < kSectionNameSize) {
        SectionCacheEntry* cached = nullptr;
        for (SectionCacheEntry& entry : gSectionCache) {
            if (entry.used && strcasecmp(entry.name, section) == 0) {
                cached = &entry;
                break;
            }
            // Remembers the first free entry in case the section is not cached; it is filled only
            // when the header is found.
            if (!entry.used && !newEntry) newEntry = &entry;
        }
        if (cached) {
            // Without this the section would be stored a second time when its header is read
            // again.
            newEntry = nullptr;
            fseek(fp, cached->offset, SEEK_SET);
        }
    }

    char buffer[kIniLineMax + 1];
    bool continues = false;
    int32_t result = kNotFound;
    int doGetSection = 0;
    int doGetKey = 0;
    // Without a section the keys count from the first line on.
    bool inSection = section == nullptr;

    for (;;) {
        // Taken before the line is read, so that it marks the start of a header and can go into
        // the cache.
        const long offset = ftell(fp);
        if (!ReadIniLine(fp, buffer, &continues)) break;
        size_t length;
        char* text = Trim(buffer, &length);
        if (text[0] == ';') {
            /* A comment is skipped with all the pieces of its line. */
            while (continues && ReadIniLine(fp, buffer, &continues)) {
            }
            continue;
        }
        if (length == 0) continue;
        const bool header = IsHeader(text, length);

        if (!inSection) {
            // The + 1 and - 2 strip the brackets: "[Common]" has length 8 and is compared as the 6
            // characters between them.
            if (!header || !SameName(text + 1, length - 2, section)) continue;
            IMVA_LOG(kLogDetail, kSrc, "[Section, pStrTag]=%s, nLength=%d\n", text, static_cast<int>(length));
            if (newEntry) {
                newEntry->used = true;
                memcpy(newEntry->name, section, strlen(section) + 1);
                newEntry->offset = offset;
            }
            doGetSection = 1;
            inSection = true;
            if (!key) {
                result = 0;
                break;
            }
            continue;
        }

        if (header) {
            // The section ends at the next header, so a second section of the same name further
            // down is not reached. Without a section the search carries on past headers.
            if (section) break;
            continue;
        }
        // The split is at the last '=': "a=b=5" has the key "a=b" and the value "5". The text
        // before it must match the key exactly, so "Key =5" does not match "Key". key cannot be
        // null here, as the header branch has already ended a search for the section alone.
        char* equals = strrchr(text, '=');
        if (!equals || !SameName(text, static_cast<size_t>(equals - text), key)) continue;
        Take take = ConvertValue(equals + 1, output, size, type);
        if (take == Take::WrongType) {
            IMVA_LOG(kLogError, kSrc, "Using the wrong parameter.\n");
            result = kBadArgument;
            break;
        }
        if (take == Take::Yes) {
            IMVA_LOG(kLogDetail, kSrc, "[Key, pStrTag]=%s, nLength=%d\n", text, static_cast<int>(length));
            doGetKey = 1;
            result = 0;
            break;
        }
    }

    fclose(fp);
    IMVA_LOG(kLogTrace, kSrc, "Out: lOut=%d, nDoGetSection=%d, nDoGetKey=%d\n", result, doGetSection, doGetKey);
    return result;
}

// Goes from the particular to the general: the scanner's own section, then the section named by
// its ModelSeries entry, then the common one. The first that yields a value wins, so a scanner can
// override single keys and inherit the rest.
int32_t ReadScannerSettings(const char* file, const char* scannerId, const char* key, void* output,
                            uint32_t* size, char type) {
    IMVA_LOG(kLogTrace, kSrc, "In: strFileName=%s, strPIDVID=%s, strKeyName=%s, cType=%c\n", Txt(file),
             Txt(scannerId), Txt(key), type);
    if (!key || !output || !size) {
        IMVA_LOG(kLogError, kSrc, "Wrong input argv, Out=%d.\n", kScannerBadArgument);
        return kScannerBadArgument;
    }

    int32_t result = kNotFound;
    if (scannerId && *scannerId) {
        char series[kSeriesSize] = {};
        uint32_t seriesSize = sizeof series;
        // Read before the key itself, into a buffer of its own, so the caller's output and size
        // are not touched by it.
        const bool hasSeries =
            ReadIniFile(file, scannerId, "ModelSeries", series, &seriesSize, 's') == 0 && series[0] != '\0';
        result = ReadIniFile(file, scannerId, key, output, size, type);
        if (result != 0 && hasSeries) result = ReadIniFile(file, series, key, output, size, type);
    }
    // Also the only lookup when no scanner is given, as result starts at kNotFound. Any failure
    // leads here, and the result of this last attempt is the one returned.
    if (result != 0) result = ReadIniFile(file, kCommonSection, key, output, size, type);

    if (result != 0) {
        IMVA_LOG(kLogResult, kSrc, "Out: lOut=%d, strPIDVID=%s, strKeyName=%s, cType=%c, nDoGetKey=%d\n", result,
                 Txt(scannerId), key, type, 0);
        return result;
    }
    if (type == 'i' || type == 'd') {
        int32_t value;
        memcpy(&value, output, sizeof value);
        IMVA_LOG(kLogResult, kSrc,
                 "Out: lOut=%d, strPIDVID=%s, strKeyName=%s, cType=%c, nDoGetKey=%d, nKeyValue=%d\n", result,
                 Txt(scannerId), key, type, 1, value);
    } else if (type == 'x' || type == 'X') {
        uint64_t value;
        memcpy(&value, output, sizeof value);
        // Only the low 32 bits appear in the log line; the caller's output holds the full value.
        IMVA_LOG(kLogResult, kSrc,
                 "Out: lOut=%d, strPIDVID=%s, strKeyName=%s, cType=%c, nDoGetKey=%d, nKeyValue=0x%X\n", result,
                 Txt(scannerId), key, type, 1, static_cast<unsigned>(value));
    } else {
        IMVA_LOG(kLogResult, kSrc,
                 "Out: lOut=%d, strPIDVID=%s, strKeyName=%s, cType=%c, nDoGetKey=%d, nKeyValue=%s\n", result,
                 Txt(scannerId), key, type, 1, static_cast<const char*>(output));
    }
    return 0;
}

// Returns the number of characters copied, without the terminator, or 0 when there is no usable
// buffer or the folder cannot be found. A buffer that is too small receives the beginning of the
// path.
uint32_t GetCurrentPath(uint32_t size, char* buffer) {
    if (size == 0 || !buffer) return 0;
    buffer[0] = '\0';
    if (gPathCacheLength == 0) {
        std::string folder;
        // A folder that does not fit the cache with its terminator is refused, not cut, since a
        // shortened path would name another place.
        if (!FindLibraryFolder(&folder) || folder.size() >= kPathCacheSize) return 0;
        memcpy(gPathCache, folder.c_str(), folder.size() + 1);
        gPathCacheLength = static_cast<uint32_t>(folder.size());
    }
    uint32_t length = gPathCacheLength < size - 1 ? gPathCacheLength : size - 1;
    memcpy(buffer, gPathCache, length);
    buffer[length] = '\0';
    return length;
}

// Returns 0 with a line, without its '\n', and -1 at the end or on bad arguments. The caller keeps
// chunk and cursor between calls, because they hold text already read but not yet delivered;
// cursor must point to a null pointer before the first call.
int32_t ImvaGetLineFromAFileDescriptor(int fd, char* line, uint32_t lineSize, char* chunk, uint32_t chunkSize,
                                       char** cursor) {
    if (!line || lineSize == 0 || !chunk || chunkSize < 2 || !cursor) return -1;
    uint32_t n = 0;
    line[0] = '\0';
    for (;;) {
        // Reads more only when the chunk is used up. The line collected so far stays in place, so
        // a line may span several chunks.
        if (!*cursor || **cursor == '\0') {
            ssize_t got;
            do {
                // One byte is held back for the terminator that marks the end of the chunk.
                got = read(fd, chunk, chunkSize - 1);
            } while (got < 0 && errno == EINTR);
            if (got <= 0) {
                *cursor = nullptr;
                line[n] = '\0';
                // Text without a final '\n' is delivered first; the next call then starts with an
                // empty line and returns -1.
                return n > 0 ? 0 : -1;
            }
            chunk[got] = '\0';
            *cursor = chunk;
        }
        char* p = *cursor;
        while (*p && *p != '\n' && n < lineSize - 1) line[n++] = *p++;
        if (*p == '\n') {
            *cursor = p + 1;
            line[n] = '\0';
            return 0;
        }
        *cursor = p;
        // With a lineSize of 4 the text "abcdef" and a '\n' comes back as "abc" and then "def".
        if (*p) {
            /* The line buffer is full; the rest comes as the next line. */
            line[n] = '\0';
            return 0;
        }
    }
}

// Type 1 copies text, 0 stores a signed and 2 an unsigned 32-bit number. Lines hold a name and a
// value separated by blanks or tabs; what follows the value is ignored.
int32_t ReadDebugConfValue(const char* key, void* output, int type, uint32_t size) {
    if (!key || !output) return kBadValue;
    // The output is cleared first, so a missing file or key reads as 0 or an empty text with the
    // result 0.
    memset(output, 0, size);
    if ((type == 1 && size == 0) || ((type == 0 || type == 2) && size < sizeof(uint32_t))) return kBadValue;
    FILE* fp = fopen(ImvaSystemPath(kDriverDebugConf).c_str(), "re");
    if (!fp) return 0;

    int32_t result = 0;
    char line[1024];
    while (fgets(line, sizeof line, fp)) {
        char* newline = strrchr(line, '\n');
        if (newline) *newline = '\0';
        char* p = line;
        while (*p == ' ' || *p == '\t') ++p;
        char* name = p;
        while (*p && *p != ' ' && *p != '\t') ++p;
        // The name runs to the end of the line, so there is no value and the line is skipped.
        if (!*p) continue;
        *p++ = '\0';
        while (*p == ' ' || *p == '\t') ++p;
        if (!*p) continue;
        char* value = p;
        while (*p && *p != ' ' && *p != '\t') ++p;
        *p = '\0';
        if (strcasecmp(name, key) != 0) continue;

        if (type == 1) {
            size_t length = strlen(value);
            if (length > size - 1) {
                // The cut text is still stored: "abcdef" into 4 bytes leaves "abc" and returns
                // kBadValue.
                result = kBadValue;
                length = size - 1;
            }
            memcpy(output, value, length);
            static_cast<char*>(output)[length] = '\0';
        } else if (type == 0) {
            long number = strtol(value, nullptr, 10);
            // long may be wider than 32 bits, so the number is brought to the nearest limit before
            // it is narrowed.
            if (number > INT32_MAX) number = INT32_MAX;
            if (number < INT32_MIN) number = INT32_MIN;
            int32_t stored = static_cast<int32_t>(number);
            memcpy(output, &stored, sizeof stored);
        } else if (type == 2) {
            uint32_t stored = ParseUnsignedText(value);
            memcpy(output, &stored, sizeof stored);
        }
        // The first line with the name decides; later ones are not read.
        break;
    }
    fclose(fp);
    return result;
}

// The whole text has to be a number that fits 32 bits, otherwise the result is 0, which cannot be
// told from a real 0. "0x1F" gives 31, while "12px" and "-1" give 0.
uint32_t ParseUnsignedText(const char* text) {
    if (!text) return 0;
    const size_t length = strlen(text);
    if (length >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        // Ten characters are the prefix and eight digits, the most that 32 bits hold, so the
        // shifts below lose nothing.
        if (length == 2 || length > 10) return 0;
        uint32_t value = 0;
        for (const char* p = text + 2; *p; ++p) {
            int digit = HexValue(*p);
            if (digit < 0) return 0;
            value = (value << 4) | static_cast<uint32_t>(digit);
        }
        return value;
    }
    static const char kMax[] = "4294967295";
    // Leading zeros count towards the length, so an eleven-character "00000000001" gives 0.
    if (length == 0 || length > sizeof kMax - 1) return 0;
    for (const char* p = text; *p; ++p) {
        if (!IsDigit(*p)) return 0;
    }
    // Both texts are ten digits long here, so comparing them as text orders them as numbers:
    // "4294967296" is refused before strtoul sees it.
    if (length == sizeof kMax - 1 && strcmp(text, kMax) > 0) return 0;
    return static_cast<uint32_t>(strtoul(text, nullptr, 10));
}

// Answers any key with success and a zeroed output of size bytes.
int32_t ReadDeviceValue(const char* scannerId, const char* key, void* output, uint32_t reserved, uint32_t size) {
    (void)scannerId;
    (void)key;
    (void)reserved;
    if (output) memset(output, 0, size);
    return 0;
}

}  // namespace imva
