/* Arbitrary magnification reference files through their reader: the first
 * bytes choose the block counts, the image size and the scanner, the rest
 * is the per-resolution file that the block reader loads from a folder of
 * its own. Reads and the border completion must stay inside the arrays. */
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "im/ImReference.h"

namespace {

/* A folder of the process's own for the file, removed with it at exit. */
struct Folder {
    std::string path;
    Folder() {
        char name[] = "/tmp/imva-im-fuzz-XXXXXX";
        if (mkdtemp(name)) path = std::string(name) + "/";
    }
    ~Folder() {
        if (path.empty()) return;
        for (const char* stem : {"BrenmoIMPD", "BrenmoIMPDFB"})
            for (int r : {150, 200, 300, 400, 600}) remove((path + stem + std::to_string(r) + ".ini").c_str());
        remove(path.c_str());
    }
};
Folder folder;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 6) return 0;
    const int32_t varCnt = data[0] % 65, xCnt = data[1] % 17, yCnt = data[2] % 17;
    const int32_t width = data[3] * 16, height = data[4] * 16;
    const bool flatbed = data[5] & 1;
    static const int32_t resolutions[5] = {150, 200, 300, 400, 600};
    const int32_t r = resolutions[(data[5] >> 1) % 5];
    const std::string text(reinterpret_cast<const char*>(data + 6), size - 6);

    imva::ImIniText ini;
    ini.Parse(text);
    int32_t value = 0;
    ini.Int("IMP" + std::to_string(r), "XpositionCnt" + std::to_string(r), &value);
    ini.Int("BIX" + std::to_string(r) + "G", "0", &value);

    if (folder.path.empty()) return 0;
    const std::string path = folder.path + (flatbed ? "BrenmoIMPDFB" : "BrenmoIMPD") + std::to_string(r) + ".ini";
    if (FILE* f = fopen(path.c_str(), "wb")) {
        fwrite(text.data(), 1, text.size(), f);
        fclose(f);
    }
    imva::ImBlockData d;
    for (auto* v : {&d.BIX, &d.BIY, &d.BWX, &d.BHY, &d.HVD, &d.VVD}) v->assign(size_t(varCnt), 0);
    imva::IM_ReadIMPandVData(varCnt, &d, r, flatbed ? 2 : 1, xCnt, yCnt, width, height, folder.path);
    return 0;
}
