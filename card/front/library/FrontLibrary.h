/* Process-wide state of the front library and the helpers its parts share:
 * its own folder, the log banner, the export attribute and the largest
 * amounts of data the protocol library can hand over. */
#ifndef CARDEON_FRONTLIBRARY_H
#define CARDEON_FRONTLIBRARY_H

#include <string>

#include "WriteLog.h"

#define CARDEON_API extern "C" __attribute__((visibility("default")))
/* What an export answers when a C++ exception (memory running out, above
 * all) would otherwise leave it: the error table's "other/unknown error".
 * No exception crosses the C interface. */
constexpr long kFrontFailed = -999;

/* The front library's own folder, ending in "/" (empty when it cannot be found). */
extern char DllPath[512];
/* Set at load; nothing reads it. */
extern char TempPath[512];

/* What one call of the protocol library may write into a caller's buffer:
 * a reply of the framed variant carries at most 102,400 data bytes, and one
 * part of an ID-card message at most 4,096 bytes. Buffers that the front
 * library hands to the protocol library are sized for these. */
constexpr long kProtocolReplyMax = 102400;
constexpr long kIdMessagePartMax = 4096;

/* The name of a file beside the front library. */
inline std::string BesideLibrary(const char* name) { return std::string(DllPath) + name; }

/* Banner of an exported call, through the shared log. */
#define FRONT_BANNER(format, ...) CARD_LOG("===========[" format "]===========", ##__VA_ARGS__)

#endif
