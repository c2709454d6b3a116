/* What the library's units share beyond the exported interface: the open
 * device and the packet functions. */
#ifndef TRM55HID_HID_INTERNAL_H
#define TRM55HID_HID_INTERNAL_H

#include <cstdint>

namespace trm55 {

/* The one device file of the process, -1 while none is open. */
extern int hid_fd;

constexpr int kReport = 64;
constexpr uint8_t kTypeBHead[5] = {0xAA, 0xAA, 0xAA, 0x96, 0x69};
constexpr uint8_t kTypeAHead[2] = {0x55, 0xAA};

/* Reader results of the packet functions. */
constexpr int kNoReport = -1, kBufferSize = -2, kPacketHead = -3, kShortReport = -4;

uint8_t CheckSum(const uint8_t* bytes, int count);
/* The packet (at most 64 bytes) in one output report; its length when the
 * report went out whole, else the SET_REPORT result. */
int WriteTypeBPacket(const uint8_t* packet, int length);
int WriteTypeAPacket(const uint8_t* packet, int length);
/* A reply packet from as many input reports as its length asks for, into
 * buffer (size bytes, at least one report): its total length, or -1 to -4. */
int ReadTypeBPacket(uint8_t* buffer, int size);
int ReadTypeAPacket(uint8_t* buffer, int size);

}  // namespace trm55

#endif
