/*
 * Creates a throwaway folder, points the library's reference lookup at it, and supplies the
 * reference files and page records the tests use. WriteReference works through the folder's own
 * Read and Write, so calls for several resolutions add up in one general file. Constructing a
 * folder object redirects the library and destroying one clears the setting, so a test with two at
 * once must set the folders itself.
 */
#include "ImFixtures.h"

#include <dirent.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "im/ImReference.h"

namespace imtest {

ReferenceFolder::ReferenceFolder() {
    // mkdtemp replaces the X characters in place, so this must be a writable array.
    char tmpl[] = "/tmp/imrefXXXXXX";
    path_ = std::string(mkdtemp(tmpl)) + "/";
    imva::ImSetReferenceFolders(path_.c_str(), path_.c_str());
}

ReferenceFolder::~ReferenceFolder() {
    // rmdir removes only an empty folder, so the files go first.
    for (const auto& f : Files()) unlink((path_ + f).c_str());
    rmdir(path_.c_str());
    imva::ImSetReferenceFolders(nullptr, nullptr);
}

void ReferenceFolder::Write(const std::string& name, const std::string& text) const {
    std::ofstream(path_ + name, std::ios::binary) << text;
}

std::string ReferenceFolder::Read(const std::string& name) const {
    // A missing file reads as an empty string, which WriteReference relies on for its first
    // section.
    std::ifstream in(path_ + name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> ReferenceFolder::Files() const {
    std::vector<std::string> names;
    if (DIR* d = opendir(path_.c_str())) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.') names.push_back(e->d_name);
        closedir(d);
    }
    return names;
}

void WriteReference(const ReferenceFolder& folder, bool flatbed, int r, int xCnt, int yCnt, int sbcw, int sbch,
                    const std::vector<Block>& blocks) {
    const std::string stem = flatbed ? "BrenmoIMPDFB" : "BrenmoIMPD", rs = std::to_string(r);
    std::ostringstream general;
    // The block count comes from blocks.size(), not from xCnt times yCnt, so a test can write
    // counts that disagree.
    general << folder.Read(stem + ".ini") << "[IMP" << rs << "]\nXpositionCnt" << rs << "=" << xCnt
            << "\nYpositionCnt" << rs << "=" << yCnt << "\nStdBlockChartWidth" << rs << "=" << sbcw
            << "\nStdBlockChartHeight" << rs << "=" << sbch << "\nVariationDataCnt" << rs << "=" << blocks.size()
            << "\n";
    folder.Write(stem + ".ini", general.str());
    std::ostringstream per;
    const char* names[] = {"BIX", "BIY", "HVD", "VVD", "BWX", "BHY"};
    for (int a = 0; a < 6; ++a) {
        per << "[" << names[a] << rs << "G]\n";
        for (size_t i = 0; i < blocks.size(); ++i) {
            const Block& b = blocks[i];
            // Must keep the order of names: a block {5, 5, 0, 0, 0, 0} at 300 puts 0=5 under
            // [BIX300G].
            const int32_t v[] = {b.bix, b.biy, b.hvd, b.vvd, b.bwx, b.bhy};
            per << i << "=" << v[a] << "\n";
        }
    }
    folder.Write(stem + rs + ".ini", per.str());
}

NIDATA Record(int width, int height, int bits, int mode, int bytesPerLine) {
    NIDATA n;
    std::memset(&n, 0, sizeof n);
    n.InImage.Pixel = uint32_t(width);
    n.InImage.Line = uint32_t(height);
    // Zero stands for unpadded rows: 64 pixels of 24 bits give 192 bytes.
    n.InImage.BytesPerLine = uint32_t(bytesPerLine ? bytesPerLine : width * bits / 8);
    n.InImage.ScanMode = uint8_t(mode);
    n.InImage.BitsPerPixel = uint8_t(bits);
    return n;
}

}  // namespace imtest
