/* Large blocks the library's own allocator frees are kept for the next
 * request they fit, instead of going back to the C heap at once: a page or
 * photograph allocates blocks of the same few sizes again and again, and
 * the C heap hands such blocks back to the system, so that each of them
 * would be fresh memory again, a fault and a cleared page every 4 KiB (or
 * 2 MiB) on first touch. A few blocks are kept at most, and all of them go
 * back when the library is terminated. */
#ifndef IMVA_KEPT_BLOCKS_H
#define IMVA_KEPT_BLOCKS_H

#include <cstddef>
#include <cstdint>

namespace imva {

/* Blocks of at least this usable size are kept. */
constexpr size_t kKeptBlockMin = size_t(4) << 20;
/* At most this many blocks and bytes are kept. */
constexpr int32_t kKeptBlocksMax = 4;
constexpr size_t kKeptBytesMax = size_t(64) << 20;

/* A kept block of at least `size` usable bytes and at most twice that
 * (the smallest there is), no longer kept; null when none fits. */
void* TakeKeptBlock(size_t size);
/* Keeps a block of the C heap that is being freed; false when it is not
 * kept (too small or too large), and the caller frees it. Makes room by
 * freeing the blocks kept longest. */
bool KeepBlock(void* block);
/* Frees every kept block. */
void ReleaseKeptBlocks();
/* The usable bytes kept now (for tests). */
size_t KeptBlockBytes();

}  // namespace imva

#endif
