/* Temporary reference folders and hand-written reference files for the
 * magnification tests. */
#ifndef IM_FIXTURES_H
#define IM_FIXTURES_H

#include <cstdint>
#include <string>
#include <vector>

#include "Imvara.h"

namespace imtest {

/* A fresh folder that the library uses for its reference files while the
 * object lives. */
class ReferenceFolder {
public:
    ReferenceFolder();
    ~ReferenceFolder();
    const std::string& path() const { return path_; }
    void Write(const std::string& name, const std::string& text) const;
    std::string Read(const std::string& name) const;
    std::vector<std::string> Files() const;

private:
    std::string path_;
};

struct Block {
    int32_t bix, biy, hvd, vvd, bwx, bhy;
};

/* The general and per-resolution files of one scan kind and resolution. */
void WriteReference(const ReferenceFolder& folder, bool flatbed, int resolution, int xCnt, int yCnt, int sbcw,
                    int sbch, const std::vector<Block>& blocks);

NIDATA Record(int width, int height, int bitsPerPixel, int scanMode, int bytesPerLine = 0);

}  // namespace imtest

#endif
