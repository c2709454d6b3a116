/* The owned page image of the pipeline. */
#include "PageImage.h"

#include <cstdlib>
#include <cstring>
#include <utility>

#include "core/ImvaHot.h"
#include "Internal.h"
#include "OvraImageProc/ImvaCalls.h"
#include "PageTraffic.h"
#include "sanei/SaneiDebug.h"

namespace ovrsane {

// A null block gets capacity 0 whatever was asked for, so a failed malloc or calloc in Copy or
// Allocate gives a page that Empty() reports and that claims no room.
PageImage::PageImage(uint8_t* bytes, size_t capacity, Owner owner, const Image_Info& layout)
    : info(layout), bytes_(bytes), capacity_(bytes ? capacity : 0), owner_(owner) {}

// The source is left with a null block and capacity 0, so its destructor frees nothing. Its info
// is only copied, so Size() of a moved-from page may still be non-zero.
PageImage::PageImage(PageImage&& other) noexcept
    : info(other.info), bytes_(std::exchange(other.bytes_, nullptr)), capacity_(std::exchange(other.capacity_, 0)),
      owner_(other.owner_) {}

PageImage& PageImage::operator=(PageImage&& other) noexcept {
    if (this != &other) {
        // The old block goes back through its old owner before owner_ is overwritten. Without the
        // self test above, this would free the very block being assigned.
        Free();
        info = other.info;
        bytes_ = std::exchange(other.bytes_, nullptr);
        capacity_ = std::exchange(other.capacity_, 0);
        owner_ = other.owner_;
    }
    return *this;
}

void PageImage::Free() {
    if (!bytes_) return;
    switch (owner_) {
    case Owner::Heap: free(bytes_); break;
    case Owner::Library: Imva_FreeMemory(bytes_); break;
    case Owner::Transfer: ReturnTransferBlock(bytes_, capacity_); break;
    }
    bytes_ = nullptr;
    capacity_ = 0;
}

PageImage PageImage::Allocate(size_t capacity, const Image_Info& info) {
    // calloc(0) may return null, which Empty() would report as out of memory, so at least one byte
    // is requested.
    uint8_t* bytes = static_cast<uint8_t*>(calloc(capacity ? capacity : 1, 1));
    return PageImage(bytes, capacity, Owner::Heap, info);
}

PageImage PageImage::Copy() const {
    const size_t size = (size_t)Size();
    PageImage copy(static_cast<uint8_t*>(malloc(size ? size : 1)), size, Owner::Heap, info);
    if (!copy.Empty() && size) {
        imva::CopyBlock(copy.bytes_, bytes_, size);
        CountPageCopy(size);
    }
    return copy;
}

bool PageImage::Reserve(uint64_t size) {
    if (size <= capacity_) return true;
    PageImage grown = Allocate((size_t)size, info);
    if (grown.Empty()) return false;
    // The layout may describe more bytes than the block holds. Taking the smaller of the two keeps
    // the copy inside the old block.
    const size_t kept = (size_t)Size() < capacity_ ? (size_t)Size() : capacity_;
    imva::CopyBlock(grown.bytes_, bytes_, kept);
    CountPageCopy(kept);
    *this = std::move(grown);
    return true;
}

SANE_Status TakeLibraryResult(uint8_t* out, const NIDATA& ni, PageImage* page) {
    /* The bytes the library wrote, laid out as UpdateImageInfo reads the
     * record: an output of another depth than the input (gray or black and
     * white from colour) is smaller than the input. */
    const uint32_t width = ni.OutImage.ImageWidth;
    uint16_t bits;
    uint32_t layoutBytes;
    const uint64_t bytesPerLine =
        OutputLayout(ni, width, &bits, &layoutBytes) ? layoutBytes : (uint64_t)ni.InImage.BitsPerPixel * width / 8;
    const uint64_t size = bytesPerLine * ni.OutImage.ImageHeight;
    if (size > 0x7FFFFFFFu) {
        Imva_FreeMemory(out);
        return SANE_STATUS_NO_MEM;
    }
    // The new layout is built in a copy, so a result dropped below leaves page->info as it was.
    Image_Info info = page->info;
    UpdateImageInfo(ni, &info);
    // Wrapping this block as a new Library page would make the assignment free it first and then
    // keep the dead pointer.
    if (out == page->Data()) {
        /* written into the page itself */
        page->info = info;
        return SANE_STATUS_GOOD;
    }
    if ((uint64_t)info.Height * info.BytesPerLine > size) {
        DBG(2, "an image-library result of %ux%u holds no page: the page goes on without it\n", width,
            ni.OutImage.ImageHeight);
        Imva_FreeMemory(out);
        return SANE_STATUS_GOOD;
    }
    *page = PageImage(out, (size_t)size, PageImage::Owner::Library, info);
    return SANE_STATUS_GOOD;
}

void FreePages(Orvane_Scanner* s) {
    delete s->pages;
    s->pages = nullptr;
    FreeFurtherDocuments(s);
}

// Images go back to the library, but their records and both lists go to the C heap. The final
// memset zeroes dwCount and the lists, so a second call does nothing.
void FreeFurtherDocuments(Orvane_Scanner* s) {
    auto& m = s->imva_multi_image_info;
    for (uint32_t i = 0; i < m.dwCount; ++i) {
        if (m.pImageList) Imva_FreeMemory(m.pImageList[i]);
        if (m.pImageInfoList) free(m.pImageInfoList[i]);
    }
    free(m.pImageList);
    free(m.pImageInfoList);
    memset(&m, 0, sizeof(m));
}

}  // namespace ovrsane
