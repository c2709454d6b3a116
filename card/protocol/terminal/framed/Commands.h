/* Command layer of the framed variant, as used inside the library: each
 * command with the room its caller has for the reply. A reply carrying more
 * data than that room is refused by the transport (-6) before anything is
 * copied. */
#ifndef TELVANE_FRAMED_COMMANDS_H
#define TELVANE_FRAMED_COMMANDS_H

#include "ProtocolTransmit.h"

/* The last reply's status, the calling thread's own (as the reply area). */
extern thread_local unsigned char gStatusWords;

ProtocolTransmit* Transmit();

namespace cmd {

constexpr unsigned char kOk = 0x90;

/* Commands that the exported functions run into areas of their own size. */
struct Command {
    unsigned long code;
    unsigned long timeOut;
};
constexpr Command kTerminalGetVersion{0x7F01, 3000};
constexpr Command kSamGetId{0x2404, 3000};
constexpr Command kIdReadBaseMsg{0x1302, 6000};
constexpr Command kIdReadNewAppMsg{0x1303, 3000};
constexpr Command kIdReadBaseFpMsg{0x1304, 6000};
constexpr Command kSdtReadBaseMsg{0x3001, 6000};
constexpr Command kSdtReadNewAppMsg{0x3003, 3000};
constexpr Command kSdtReadBaseFpMsg{0x3010, 6000};
/* Commands whose reply the exported functions do not need. */
constexpr Command kSamGetStatus{0x2402, 3000};
constexpr Command kM1FindCard{0x1000, 3000};
constexpr Command kM0FindCard{0x1700, 3000};
constexpr Command kRfCpuFindTypeA{0x1100, 3000};
constexpr Command kRfCpuFindTypeB{0x1101, 3000};
constexpr unsigned long kKeybordGetInput = 0x2005;
constexpr unsigned long kMagRead = 0x1500;
/* Keypad and stripe commands wait for the person: T seconds and a margin. */
inline unsigned long PersonTimeOut(unsigned char seconds) { return seconds * 1000ul + 500; }
constexpr unsigned long kDefaultTimeOut = 3000;

/* One exchange into the shared reply area: the transport's negative code, or
 * the reply's status byte. */
long Run(unsigned long command, const unsigned char* data, long length, unsigned long timeOut,
         long capacity = kMaxReplyData);
long Run(const Command& command);
long RunGA467(unsigned long command, const unsigned char* data, long length, unsigned long timeOut,
              long capacity = kMaxReplyData);
/* Run, then on success copy the reply data (and its length when asked). */
long Copy(unsigned long command, unsigned long timeOut, unsigned char* out, unsigned long* outLength,
          long capacity, const unsigned char* data = nullptr, long length = 0);
long CopyGA467(unsigned long command, unsigned long timeOut, unsigned char* out, unsigned long* outLength,
               long capacity);
long Copy(const Command& command, unsigned char* out, unsigned long* outLength, long capacity);
long CopyGA467(const Command& command, unsigned char* out, unsigned long* outLength, long capacity);
/* Run, then on success copy the reply data cut to capacity. */
long CopyCut(const Command& command, unsigned char* out, unsigned long* outLength, long capacity);
/* Run, then on success copy the reply as text with a NUL behind it, cut to
 * capacity (which counts the NUL). */
long Text(const Command& command, char* out, long capacity);
/* Keypad input (cut to capacity) and stripe read with their two request bytes. */
long KeybordGetInput(unsigned char first, unsigned char seconds, unsigned char* out, unsigned long* outLength,
                     long capacity);
long MagRead(unsigned char seconds, unsigned char mask, unsigned char* out, unsigned long* outLength, long capacity);

}  // namespace cmd

#endif
