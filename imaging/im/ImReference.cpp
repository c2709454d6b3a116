/* Reading and writing of the magnification reference files. */
#include "ImReference.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "core/ImvaDebug.h"
#include "core/ImvaSettings.h"

namespace imva {
namespace {

// Locates, parses and rewrites the INI files that hold block positions and change values for a
// resolution. For reading, the data folder is searched before the library's, ImIniText turns the
// text into maps with lower-case names, and the block reader copies the numbers out and then
// overrides the border blocks. For writing, the new text is built whole in memory and handed to
// ReplaceFile. An empty string stands for "no usable folder or path", and the helpers pass it on
// until an open or write is refused. The two override strings are shared state that redirects the
// folder lookups.
constexpr const char* kSrc = "IMImageMagnification";
// kSrc and __LINE__ go ahead of the caller's arguments, so a format must open with a string and an
// integer conversion.
#define IM_LOG(fmt, ...) ::imva::MDBG(0x80000001u, "", "", fmt, kSrc, __LINE__, ##__VA_ARGS__)

/* Folders a test has set in place of the data folder and the library's. */
std::string gDataOverride, gLibraryOverride;

std::string Lower(std::string s) {
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

size_t FirstNonBlank(const std::string& line) {
    size_t i = 0;
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    return i;
}

/* The section name of a "[name]" line, or false. */
bool SectionName(const std::string& line, std::string* name) {
    const size_t i = FirstNonBlank(line);
    if (i >= line.size() || line[i] != '[') return false;
    const size_t close = line.find(']', i + 1);
    if (close == std::string::npos) return false;
    *name = line.substr(i + 1, close - i - 1);
    return true;
}

std::string FileStem(bool flatbed) { return flatbed ? "BrenmoIMPDFB" : "BrenmoIMPD"; }

/* A folder with its '/' at the end, or "" when a reference file path in it
 * would be too long (the longest name is "BrenmoIMPDFB600.ini", 19
 * characters). */
std::string Usable(std::string folder) {
    if (folder.empty()) return "";
    if (folder.back() != '/') folder += '/';
    // Counted with the slash: 240 characters plus 19 make 259 and pass, 241 give an empty result.
    return folder.size() + 19 > kImPathLimit ? "" : folder;
}

/* The user's data folder for the library: $XDG_DATA_HOME/Imvara/, else
 * ~/.local/share/Imvara/; "" without a home folder. */
std::string UserDataFolder() {
    const char* xdg = getenv("XDG_DATA_HOME");
    if (xdg && xdg[0] == '/') return std::string(xdg) + "/Imvara/";
    std::string home;
    if (const char* h = getenv("HOME"); h && h[0] == '/') {
        home = h;
    } else {
        struct passwd pw;
        struct passwd* found = nullptr;
        char buf[4096];
        // getpwuid_r returns 0 with found null when the user has no entry, so both are tested.
        // pw_dir points into buf and must be copied before buf goes out of scope.
        if (getpwuid_r(getuid(), &pw, buf, sizeof buf, &found) == 0 && found && found->pw_dir) home = found->pw_dir;
    }
    return home.empty() ? "" : home + "/.local/share/Imvara/";
}

/* Makes the folder and any missing parent (rwxr-xr-x less the umask);
 * false when it cannot be made. */
bool MakeFolders(const std::string& folder) {
    // The last folder is made because the path ends in '/', as Usable leaves it: "/a/b/" makes
    // "/a" and then "/a/b". Starting at 1 skips the root.
    for (size_t at = folder.find('/', 1); at != std::string::npos; at = folder.find('/', at + 1))
        if (mkdir(folder.substr(0, at).c_str(), 0755) != 0 && errno != EEXIST) return false;
    return true;
}

bool ReplaceFile(const std::string& path, const std::string& text) {
    if (path.empty()) return false;
    // The temporary file lies beside the target, so rename stays on one file system and swaps the
    // file in one step; a failed write leaves the old file in place.
    const std::string temp = path + ".tmp";
    FILE* fp = fopen(temp.c_str(), "we");
    if (!fp) return false;
    const bool written = fwrite(text.data(), 1, text.size(), fp) == text.size();
    // fclose comes first so that the stream is closed even after a short write, and because
    // buffered data may fail to reach the file as late as here. rename runs after both have
    // succeeded.
    if (fclose(fp) != 0 || !written || rename(temp.c_str(), path.c_str()) != 0) {
        remove(temp.c_str());
        return false;
    }
    return true;
}

}  // namespace

bool ImParseInt(const std::string& text, int32_t* value) {
    size_t i = 0;
    bool negative = false;
    while (i < text.size() && !std::isdigit(static_cast<unsigned char>(text[i]))) {
        if (text[i] == '-') negative = true;
        if (text[i] == '+') negative = false;
        ++i;
    }
    if (i == text.size()) return false;
    int64_t v = 0;
    // Digits past the 32-bit range are read but no longer added, so v cannot overflow 64 bits.
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i)
        if (v <= INT32_MAX) v = v * 10 + (text[i] - '0');
    // The limit applies before the sign, so "-2147483648" becomes -2147483647.
    if (v > INT32_MAX) v = INT32_MAX; /* saturate instead of wrapping */
    *value = int32_t(negative ? -v : v);
    return true;
}

void ImIniText::Parse(const std::string& text) {
    sections_.clear();
    std::istringstream in(text);
    std::string line;
    // Points into sections_; std::map keeps element addresses valid while further sections are
    // inserted.
    std::map<std::string, std::string>* current = nullptr;
    std::map<std::string, bool> seen;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.size() > kImPathLimit) continue;
        const size_t first = FirstNonBlank(line);
        if (first < line.size() && line[first] == ';') continue;
        std::string name;
        if (SectionName(line, &name)) {
            const std::string key = Lower(name);
            /* A repeated section is skipped: the first one wins. */
            current = seen[key] ? nullptr : &sections_[key];
            // Set after the lookup above; earlier, even the first occurrence would count as a
            // repeat and lose its keys.
            seen[key] = true;
            continue;
        }
        // "a=b=5" gives the key "a=b" and the value "5". Keys ahead of the first section are
        // dropped.
        const size_t eq = line.rfind('=');
        if (!current || eq == std::string::npos) continue;
        // Blanks before the '=' stay in the key, so "12 =5" is not found under "12".
        const std::string key = Lower(line.substr(first, eq > first ? eq - first : 0));
        current->emplace(key, line.substr(eq + 1));
    }
}

bool ImIniText::Load(const std::string& path) {
    // Cleared before the checks, so after a failed load every lookup misses; IM_ReadIMPandVData
    // ignores the result of Load and counts on this.
    sections_.clear();
    if (path.empty()) return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream text;
    text << in.rdbuf();
    Parse(text.str());
    return true;
}

bool ImIniText::Int(const std::string& section, const std::string& key, int32_t* value) const {
    const auto s = sections_.find(Lower(section));
    if (s == sections_.end()) return false;
    const auto k = s->second.find(Lower(key));
    return k != s->second.end() && ImParseInt(k->second, value);
}

std::string ImDataFolder(bool make) {
    // An override or settings folder that is too long yields "" and does not fall through to the
    // next choice. make affects just the user's folder below.
    if (!gDataOverride.empty()) return Usable(gDataOverride);
    if (IniFolder()[0]) return Usable(IniFolder());
    const std::string folder = Usable(UserDataFolder());
    return !make || folder.empty() || MakeFolders(folder) ? folder : "";
}

std::string ImLibraryFolder() {
    if (!gLibraryOverride.empty()) return Usable(gLibraryOverride);
    char buffer[kImPathLimit + 1];
    return GetCurrentPath(sizeof buffer, buffer) == 0 ? "" : Usable(buffer);
}

std::string ImReferenceFolder(bool flatbed, int32_t resolution) {
    const std::string data = ImDataFolder();
    const std::string name = FileStem(flatbed) + (resolution ? std::to_string(resolution) : "") + ".ini";
    if (!data.empty() && IM_CheckFileExist(ImReferencePath(data, name))) return data;
    const std::string library = ImLibraryFolder();
    // The library's folder is returned without looking for the file in it, so the caller may still
    // meet a missing file.
    return library.empty() ? data : library;
}

void ImSetReferenceFolders(const char* data, const char* library) {
    gDataOverride = data ? data : "";
    gLibraryOverride = library ? library : "";
}

std::string ImReferencePath(const std::string& folder, const std::string& name) {
    if (folder.empty()) return "";
    const std::string path = folder + name;
    return path.size() > kImPathLimit ? "" : path;
}

int IM_CheckFileExist(const std::string& path) {
    if (path.empty()) return 0;
    // Opening for reading is the test, so a file the process may not read counts as absent.
    FILE* fp = fopen(path.c_str(), "re");
    if (!fp) return 0;
    fclose(fp);
    return 1;
}

int32_t ImReferenceResolution(int32_t resolution) {
    if (resolution >= 1 && resolution <= 150) return 150;
    if (resolution >= 151 && resolution <= 200) return 200;
    if (resolution >= 201 && resolution <= 300) return 300;
    if (resolution >= 301 && resolution <= 400) return 400;
    if (resolution >= 401 && resolution <= 32000) return 600;
    return 0;
}

// Entries without a value keep what the caller stored, so the six arrays must come in with at
// least varCnt entries, already zeroed. The result is 0 on every path, a missing file or an
// unsupported resolution included, and the border completion runs then too.
int32_t IM_ReadIMPandVData(int32_t varCnt, ImBlockData* d, int32_t r, int32_t scanCode, int32_t xCnt,
                           int32_t yCnt, int32_t width, int32_t height, const std::string& folder) {
    IM_LOG("[%s:%d] IM_ReadIMPandVData start\n");
    const size_t n = varCnt > 0 ? size_t(varCnt) : 0;
    if (r == 150 || r == 200 || r == 300 || r == 400 || r == 600) {
        // For r = 300 and scan code 2 this is BrenmoIMPDFB300.ini, where the x position of block 7
        // is key 7 of section BIX300G.
        const std::string name = FileStem(scanCode == 2) + std::to_string(r) + ".ini";
        const std::string path = ImReferencePath(folder, name);
        if (!IM_CheckFileExist(path)) IM_LOG("[%s:%d] image magnification %s no exist\n", name.c_str());
        ImIniText ini;
        ini.Load(path);
        const std::string g = std::to_string(r) + "G";
        for (size_t i = 0; i < n; ++i) {
            const std::string key = std::to_string(i);
            ini.Int("BIX" + g, key, &d->BIX[i]);
            ini.Int("BIY" + g, key, &d->BIY[i]);
            ini.Int("HVD" + g, key, &d->HVD[i]);
            ini.Int("VVD" + g, key, &d->VVD[i]);
            ini.Int("BWX" + g, key, &d->BWX[i]);
            ini.Int("BHY" + g, key, &d->BHY[i]);
        }
    } else {
        IM_LOG("[%s:%d] No Support This Dpi!\n");
    }

    /* The first and last block of every row are never stretched across, the
     * first and last row never up or down; the last block of a row reaches
     * the right edge and the blocks of the last row the bottom edge (a block
     * said to start before the page starts at its edge). */
    if (xCnt >= 1) {
        const int64_t xc = xCnt;
        // Bounded by n rather than yCnt, so a count that does not fill the last row stays inside
        // the arrays.
        for (int64_t row = 0; row * xc < int64_t(n); ++row) {
            d->HVD[size_t(row * xc)] = 0;
            const int64_t last = row * xc + xc - 1;
            if (last < int64_t(n)) {
                d->HVD[size_t(last)] = 0;
                const int32_t bix = d->BIX[size_t(last)];
                // Replaces the width from the file: width 2480 and BIX 2400 give 80, BIX -5 gives
                // 2480, BIX 2500 gives 0.
                d->BWX[size_t(last)] = bix > width ? 0 : width - std::max(bix, 0);
            }
        }
        for (int64_t k = 0; k < xc && k < int64_t(n); ++k) d->VVD[size_t(k)] = 0;
        // With yCnt 0 the start would be negative; it is clamped to 0 and all entries count as
        // last row.
        for (int64_t k = std::max<int64_t>(0, xc * (int64_t(yCnt) - 1)); k < int64_t(n); ++k) {
            d->VVD[size_t(k)] = 0;
            const int32_t biy = d->BIY[size_t(k)];
            d->BHY[size_t(k)] = biy > height ? 0 : height - std::max(biy, 0);
        }
    }
    IM_LOG("[%s:%d] IM_ReadIMPandVData end\n");
    return 0;
}

bool ImWriteGeneralFile(const std::string& folder, bool flatbed, int32_t r, const ImChartCounts& c) {
    const std::string path = ImReferencePath(folder, FileStem(flatbed) + ".ini");
    if (path.empty()) return false;
    const std::string section = "IMP" + std::to_string(r);

    /* Keep every other section of the file as it was. */
    std::string kept;
    std::ifstream in(path, std::ios::binary);
    bool inOurs = false;
    for (std::string line; std::getline(in, line);) {
        std::string name;
        // Updated before the test below, so the old header goes with its keys. Sections of this
        // name are dropped whatever their letter case, and one new section is appended at the end.
        if (SectionName(line, &name)) inOurs = Lower(name) == Lower(section);
        if (!inOurs) kept += line + "\n";
    }
    const std::string rs = std::to_string(r);
    std::ostringstream out;
    out << kept << "[" << section << "]\n"
        << "XpositionCnt" << rs << "=" << c.xCnt << "\n"
        << "YpositionCnt" << rs << "=" << c.yCnt << "\n"
        << "StdBlockChartWidth" << rs << "=" << c.sbcw << "\n"
        << "StdBlockChartHeight" << rs << "=" << c.sbch << "\n"
        << "VariationDataCnt" << rs << "=" << c.varCnt << "\n";
    return ReplaceFile(path, out.str());
}

bool ImWriteBlockFile(const std::string& folder, bool flatbed, int32_t r, const ImBlockData& d) {
    const std::string rs = std::to_string(r);
    const std::string path = ImReferencePath(folder, FileStem(flatbed) + rs + ".ini");
    if (path.empty()) return false;
    std::ostringstream out;
    const std::pair<const char*, const ImArray<int32_t>*> arrays[] = {
        {"BIX", &d.BIX}, {"BIY", &d.BIY}, {"HVD", &d.HVD}, {"VVD", &d.VVD}, {"BWX", &d.BWX}, {"BHY", &d.BHY}};
    // Section and key names must match those IM_ReadIMPandVData asks for; the keys are block
    // indices from 0.
    for (const auto& a : arrays) {
        out << "[" << a.first << rs << "G]\n";
        for (size_t i = 0; i < a.second->size(); ++i) out << i << "=" << (*a.second)[i] << "\n";
    }
    return ReplaceFile(path, out.str());
}

}  // namespace imva
