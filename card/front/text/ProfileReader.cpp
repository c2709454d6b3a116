/*
 * Answers each query by scanning the INI file from start to end, with the last matching setting
 * winning. Both getters go through Lookup, which tells a file that cannot be opened (false) from a
 * missing key (found stays false), so that only the missing key falls back to the default.
 */
#include "ProfileReader.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

#include "TextCodec.h"

namespace {

constexpr size_t kMaxLine = 10239;

// The trim edits a C string in place, so it gets a terminated copy to work on.
std::string TrimBlanks(const std::string& s) {
    std::vector<char> text(s.begin(), s.end());
    text.push_back('\0');
    return IniGbkTrimStr(text.data());
}

/* The value of Section/Key; false when the file cannot be opened. */
bool Lookup(const char* FileName, const char* Section, const char* Key, bool* found, std::string* value) {
    *found = false;
    FILE* f = FileName ? std::fopen(FileName, "rb") : nullptr;
    if (!f) return false;
    std::string section, line;
    bool overlong = false;
    // End of file also ends a line, so a last setting without a newline still counts.
    for (int c = 0; c != EOF;) {
        c = std::fgetc(f);
        if (c != '\n' && c != EOF) {
            if (line.size() < kMaxLine) line += char(c);
            else overlong = true;
            continue;
        }
        if (!overlong) {
            const std::string t = TrimBlanks(line);
            // The length test comes first because front and back need a non-empty string.
            if (t.size() >= 2 && t.front() == '[' && t.back() == ']') {
                section = TrimBlanks(t.substr(1, t.size() - 2));
            } else if (section == Section) {
                std::vector<std::string> parts;
                IniParaSplit(t, parts);
                // "a=b=c" splits into three pieces and "a=" into one, so neither sets anything;
                // "a=b=" gives two and sets b.
                if (parts.size() == 2 && TrimBlanks(parts[0]) == Key) {
                    *found = true;
                    *value = TrimBlanks(parts[1]);
                }
            }
        }
        line.clear();
        overlong = false;
    }
    std::fclose(f);
    return true;
}

}  // namespace

void IniParaSplit(const std::string& Line, std::vector<std::string>& Parts) {
    size_t start = 0;
    for (size_t eq; (eq = Line.find('=', start)) != std::string::npos; start = eq + 1)
        Parts.push_back(Line.substr(start, eq - start));
    if (start < Line.size()) Parts.push_back(Line.substr(start));
}

long GetPrivateProfileString(const char* Section, const char* Key, const char* Default, char* Out, long Size,
                             const char* FileName) {
    bool found = false;
    std::string value;
    if (!Lookup(FileName, Section ? Section : "", Key ? Key : "", &found, &value)) return -1;
    if (!found) value = Default ? Default : "";
    if (!Out || Size < 1) return 0;
    // One byte is kept for the terminator: with Size 4, "Hello" becomes "Hel" and 3 is returned.
    const size_t n = std::min(value.size(), size_t(Size - 1));
    std::memcpy(Out, value.data(), n);
    Out[n] = '\0';
    return long(n);
}

int GetPrivateProfileInt(const char* Section, const char* Key, int Default, const char* FileName) {
    bool found = false;
    std::string value;
    if (!Lookup(FileName, Section ? Section : "", Key ? Key : "", &found, &value)) return -1;
    // A value that does not start with a number gives 0, not Default.
    return found ? std::atoi(value.c_str()) : Default;
}
