/* A folder of rendered pages: a generated document's page is rendered once
 * and later scans of the same page (the same document options, window, sheet
 * length, page number and side, by the same emulator build) read its bytes
 * back from the folder, so that the emulator, which stands in for the
 * scanner's hardware, spends no processor time rendering it again. */
#ifndef VEXO_EMU_PAGE_CACHE_H
#define VEXO_EMU_PAGE_CACHE_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vexo_emu {

class PageCache {
public:
    /* design: whatever besides the page's key decides its pixels (the
     * document options as given); the emulator build is added to it. */
    PageCache(std::string dir, const std::string& design);

    /* The key of one page of the design. */
    std::string Key(const std::string& page) const { return design_ + '\n' + page; }
    /* The stored bytes of a page, or none when the folder has no page of
     * that key and size. */
    std::optional<std::vector<uint8_t>> Load(const std::string& key, uint64_t size) const;
    /* Stores the bytes of a page (written aside, then renamed into place, so
     * that a reader never sees half a page); false when it cannot. */
    bool Store(const std::string& key, const std::vector<uint8_t>& bytes) const;

private:
    std::string PathOf(const std::string& key) const;

    std::string dir_;
    std::string design_;
};

}  // namespace vexo_emu

#endif
