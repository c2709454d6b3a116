/* Magnification reference files: the INI reader with the rules these files
 * follow, the folders they live in, the per-block reader with its border
 * completion, and the writer that the chart proofreading uses. */
#ifndef IMVA_IM_REFERENCE_H
#define IMVA_IM_REFERENCE_H

#include <cstdint>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "core/ImvaMemory.h"

namespace imva {

/* Longest path or line these files and their folder may have. */
constexpr size_t kImPathLimit = 259;
/* More blocks than any chart holds: such reference data is refused. */
constexpr int32_t kImMaxBlocks = 1 << 20;

/* One INI text parsed once: sections and keys compare without letter case,
 * the first section and the first key of a name win, "key=value" splits at
 * the last '=', ';' starts a comment, lines longer than 259 characters are
 * ignored. */
class ImIniText {
public:
    bool Load(const std::string& path);  /* false when the file cannot be read */
    void Parse(const std::string& text);
    /* The decimal value of section/key: characters before the first digit
     * are skipped, the last sign among them counts, the number ends at the
     * first non-digit. False (value untouched) when missing or without digit. */
    bool Int(const std::string& section, const std::string& key, int32_t* value) const;

private:
    std::map<std::string, std::map<std::string, std::string>> sections_;
};

/* Parses the value text of a key as the reference files store integers. */
bool ImParseInt(const std::string& text, int32_t* value);

/* The folder the chart proofreading writes the reference files into: the
 * settings folder that SetImvaraINIPath names, else the user's data folder
 * ($XDG_DATA_HOME/Imvara/, by default ~/.local/share/Imvara/), never the
 * library's own folder, so that a run as one user neither fails on nor
 * replaces the files installed for all. Ends in '/'; empty when none can be
 * named or a reference file path in it would be too long. With make, the
 * user's data folder is made when missing (empty when it cannot be). */
std::string ImDataFolder(bool make = false);
/* The library's own folder, where reference files installed with it lie. */
std::string ImLibraryFolder();
/* The folder the magnification check reads the files of a scan kind and
 * reference resolution (0: the general file) from: the data folder when it
 * holds that file, else the library's folder; empty when neither exists. */
std::string ImReferenceFolder(bool flatbed, int32_t resolution);
/* Tests move the two folders; null or "" gives the real one again. */
void ImSetReferenceFolders(const char* data, const char* library);

/* folder + name, or "" when the path would exceed the path limit. */
std::string ImReferencePath(const std::string& folder, const std::string& name);

int IM_CheckFileExist(const std::string& path);

/* The reference resolution of a page resolution, 0 for none. */
int32_t ImReferenceResolution(int32_t resolution);

/* Storage from the library allocator, so that a caller's allocation
 * functions serve it and a failure shows as std::bad_alloc. */
template <class T>
struct ImAllocator {
    using value_type = T;
    ImAllocator() = default;
    template <class U>
    ImAllocator(const ImAllocator<U>&) {}
    T* allocate(size_t n) {
        void* p = n <= UINT32_MAX / sizeof(T) ? AllocateMemory(nullptr, uint32_t(n * sizeof(T)), 0) : nullptr;
        if (!p) throw std::bad_alloc();
        return static_cast<T*>(p);
    }
    void deallocate(T* p, size_t) { FreeMemoryBlock(p); }
    template <class U>
    bool operator==(const ImAllocator<U>&) const { return true; }
    template <class U>
    bool operator!=(const ImAllocator<U>&) const { return false; }
};
template <class T>
using ImArray = std::vector<T, ImAllocator<T>>;

/* Per-block reference arrays of one resolution. */
struct ImBlockData {
    ImArray<int32_t> BIX, BIY, BWX, BHY, HVD, VVD;
};

/* Reads the six arrays (VarCnt entries, zero where a value is missing) from
 * the per-resolution file of the scan code (2 flatbed, else feeder) and
 * completes the border blocks for an image of W x H. */
int32_t IM_ReadIMPandVData(int32_t varCnt, ImBlockData* data, int32_t refResolution, int32_t scanCode,
                           int32_t xCnt, int32_t yCnt, int32_t width, int32_t height, const std::string& folder);

/* Writes a measured chart: the counts section of the general file (other
 * sections of that file kept) and the whole per-resolution file. Both go
 * through a temporary file and a rename. False when a file cannot be written. */
struct ImChartCounts {
    int32_t xCnt, yCnt, sbcw, sbch, varCnt;
};
bool ImWriteGeneralFile(const std::string& folder, bool flatbed, int32_t resolution, const ImChartCounts& counts);
bool ImWriteBlockFile(const std::string& folder, bool flatbed, int32_t resolution, const ImBlockData& data);

}  // namespace imva

#endif
