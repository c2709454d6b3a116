/* The page as the backend's pipeline holds it: one owned image that moves
 * from its transfer buffer through the processing steps to sane_read. A step
 * that makes a new image (the image library's, a blur, a resolution change)
 * hands it on in place of the old one; the bytes are copied only where the
 * page is needed twice (the processed page that further output formats of a
 * multi-stream side start from). */
#ifndef VEXO_SANE_PAGEIMAGE_H
#define VEXO_SANE_PAGEIMAGE_H

#include <sane/sane.h>

#include <cstddef>
#include <cstdint>

#include "ImvaRecords.h"

namespace ovrsane {

class PageImage {
public:
    /* Who takes the block back: the C heap, the image library (whose blocks
     * only it may free), or the transfer buffers (a reader's block, kept for
     * the reader's next page). */
    enum class Owner : uint8_t { Heap, Library, Transfer };

    PageImage() = default;
    /* Takes over `bytes`, a block of `capacity` bytes, laid out as `info`. */
    PageImage(uint8_t* bytes, size_t capacity, Owner owner, const Image_Info& info);
    PageImage(PageImage&& other) noexcept;
    PageImage& operator=(PageImage&& other) noexcept;
    PageImage(const PageImage&) = delete;
    PageImage& operator=(const PageImage&) = delete;
    ~PageImage() { Free(); }

    /* A zero-filled heap block for a page a step writes; empty without memory. */
    static PageImage Allocate(size_t capacity, const Image_Info& info);

    bool Empty() const { return bytes_ == nullptr; }
    uint8_t* Data() const { return bytes_; }
    size_t Capacity() const { return capacity_; }
    /* The bytes the layout describes. */
    uint64_t Size() const { return (uint64_t)info.Height * info.BytesPerLine; }
    /* A heap copy of the page; empty without memory. */
    PageImage Copy() const;
    /* Room for `size` bytes with the page kept (copied when the block is too
     * small); false without memory. */
    bool Reserve(uint64_t size);

    Image_Info info{};

private:
    void Free();
    uint8_t* bytes_ = nullptr;
    size_t capacity_ = 0;
    Owner owner_ = Owner::Heap;
};

/* Takes an image-library result in place of the page: the library's block,
 * laid out as its record says. A result whose record describes more bytes
 * than it says it holds (an empty width or height) is dropped and the page
 * goes on as it was; NO_MEM for a result too large to describe. */
SANE_Status TakeLibraryResult(uint8_t* out, const NIDATA& ni, PageImage* page);

/* The pages of a handle from sane_start to the last read of an image. */
struct PageSet {
    PageImage out;                   /* the output image handed out */
    const uint8_t* readAt = nullptr; /* its next byte for sane_read */
    /* The processed page that the further output formats of a multi-stream
     * side start from; empty when no other output needs it. */
    PageImage kept;
};

/* The transfer buffers' spare block: a block of at least `size` bytes for a
 * transfer buffer whose block has moved to a page (the page's block comes
 * back to it when the pipeline is done with it); null without memory. The
 * front end's thread alone takes and returns it. */
uint8_t* TakeTransferBlock(size_t size);
void ReturnTransferBlock(uint8_t* block, size_t capacity);

}  // namespace ovrsane

#endif
