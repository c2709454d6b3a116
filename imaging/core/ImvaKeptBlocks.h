/* Large blocks of the library's own allocator asked for with kAllocKeep
 * are kept, once freed, for the next such request they fit, instead of
 * going back to the C heap at once: a photograph's pages and planes have
 * the same few sizes one photograph after the other, and the C heap hands
 * blocks of that size back to the system, so that each of them would be
 * fresh memory again, a fault and a cleared page every 4 KiB (or 2 MiB) on
 * first touch. Other blocks go back to the C heap as before, which then
 * serves the middle-sized blocks beside them from memory it keeps. A few
 * blocks are kept at most, and all of them go back when the library is
 * terminated. */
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

/* Records a live block asked for with kAllocKeep, when its usable size
 * is one that is kept (the last few such blocks are remembered); Unmark
 * forgets one. */
void MarkKeepable(void* block);
void Unmark(void* block);
/* A kept block of at least `size` usable bytes and at most twice that
 * (the smallest there is), no longer kept; null when none fits. */
void* TakeKeptBlock(size_t size);
/* Keeps a block of the C heap that is being freed; false when it is not
 * kept (not marked keepable, too small or too large), and the caller
 * frees it. Makes room by freeing the blocks kept longest. */
bool KeepBlock(void* block);
/* Frees every kept block and forgets the marked ones. */
void ReleaseKeptBlocks();
/* The usable bytes kept now (for tests). */
size_t KeptBlockBytes();

}  // namespace imva

#endif
