/* What the decoder's steps share: zeroed blocks that report a failed
 * allocation with the step's line on standard output, and the context's
 * failed mark that stops the later stages. */
#ifndef FQXRAROD_WLTSTEPSUPPORT_H
#define FQXRAROD_WLTSTEPSUPPORT_H

#include <cstddef>

#include "WltSteps.h"

namespace fqx::wlt {

/* The stream bytes the decoder reads of WltData. */
constexpr WltInt kStreamBytes = 1020;
constexpr int kMaxLevels = 8;
constexpr int kMaxPaddedSide = 256;

/* Prints "<line>\r\n" on standard output. */
void Report(const char* line);

/* count zeroed objects of bytes each; null after printing line (when given). */
void* Allocate(size_t count, size_t bytes, const char* line = nullptr);
template <typename T>
T* Make(size_t count = 1, const char* line = nullptr) {
    return static_cast<T*>(Allocate(count, sizeof(T), line));
}
void Release(void* block);

inline bool Failed(const WltDecoderContext* context) { return context->failed != 0; }
inline void Fail(WltDecoderContext* context) { context->failed = 1; }
/* The number of components with planes: 3 in colour, else 1. */
inline int Components(const WltDecoderContext* context) { return context->componentCount == 3 ? 3 : 1; }

}  // namespace fqx::wlt

#endif
