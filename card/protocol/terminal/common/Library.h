/* Process-wide frame of the protocol library, shared by both variants: the
 * library's own folder, the current device, the open flag, the shared reply
 * area of the command layer, and the hooks each variant provides. */
#ifndef TELVANE_LIBRARY_H
#define TELVANE_LIBRARY_H

#include <string>
#include <vector>

#include "PortBinding.h"
#include "WriteLog.h"

#define TELVANE_API extern "C" __attribute__((visibility("default")))
/* What an export answers when a C++ exception (memory running out, above
 * all) would otherwise leave it: the library's failure, as for a port
 * error. No exception crosses the C interface. */
constexpr long kTelvaneFailed = -1;

/* The library's folder, ending in "/" (empty when it cannot be found). */
extern std::string DllPath;
extern long CurrentHandle;
extern unsigned char IsDeviceOpened;

/* Reply area of the command layer: the data of the last reply, the calling
 * thread's own. The port runs one exchange at a time, and a command reads the
 * area after its exchange: a command of another thread that runs next (a
 * cancel behind a read) must not replace the reply the first one reads. */
constexpr long kRecvAreaSize = 102400;
extern thread_local unsigned char gRecvData[kRecvAreaSize];
extern thread_local long gRecvDataLength;

/* The one transport, created by the load hook. */
PortBinding* Port();

/* Provided by each variant. */
/* The status of a command that succeeded: 0x90, or 0x9000 in the APDU variant. */
extern const long kStatusOk;
PortBinding* CreateTransport(const std::string& dir);
/* A successful OpenDevice gives the handle a fresh slot entry. */
void ResetSlotEntry(long handle);
/* The three ID-card reads: runs the variant's command into area (resized to
 * the exchange area); the command's status, kStatusOk on success. */
enum class IdMessage { Base, BaseWithFingerprint, AppendedAddress };
long ReadIdReply(IdMessage message, std::vector<unsigned char>& area, unsigned long* length);
void EraseSlotEntry(long handle);

/* Banner that every exported function writes on entry. */
#define BANNER(format, ...) CARD_LOG("===========[" format "]===========", ##__VA_ARGS__)

/* Caller payloads that can hold keys, PINs or card data: label and length. */
#define DUMP_MASKED(label, count) CARD_LOG_MASKED(label, (long)(count))
/* Caller payloads without secrets (challenges, times). */
#define DUMP(label, data, count) CARD_LOG(label, (const unsigned char*)(data), (long)(count))

/* Copies the last reply's data into out, cut to capacity bytes; returns the
 * count copied. */
unsigned long CopyReplyCut(unsigned char* out, long capacity);
/* The same as text with a NUL behind it; capacity counts the NUL. */
void CopyReplyText(char* out, long capacity);

#endif
