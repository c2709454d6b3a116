/* Which build of the driver interface library these sources are compiled
 * for. The library comes in two builds from one source tree: the later one
 * (the default) and the earlier one, compiled with OVRDRV_EARLIER_BUILD by
 * its own CMake target. The earlier build's class layouts differ (no
 * extended-ability area in the model object, an inquiry without the
 * extended-table arguments, a 32-bit device-list count); its own versions
 * of operations live in earlier/. What differs only by a constant or a
 * small rule is taken from here, so both builds share the code. */
#ifndef OVRDRV_BUILDGENERATION_H
#define OVRDRV_BUILDGENERATION_H

#include <cstdint>

namespace ovrdrv {

#ifdef OVRDRV_EARLIER_BUILD
constexpr bool kEarlierBuild = true;
#else
constexpr bool kEarlierBuild = false;
#endif

/* The CCITT Group 3 and 4 transfer forms (scan-mode variants 11 to 13):
 * known to the later build only; the earlier one answers them as unknown
 * scan modes. */
constexpr bool kCcittForms = !kEarlierBuild;
inline bool IsCcittVariant(uint32_t variant) { return kCcittForms && variant >= 11 && variant <= 13; }

/* NVM field tags: 1 to 22 in the later build, 1 to 21 in the earlier. */
constexpr long kNvmTagLimit = kEarlierBuild ? 22 : 23;

/* The last general-operation tags each build knows. */
constexpr uint32_t kLastGeneralReadTag = kEarlierBuild ? 34 : 38;
constexpr uint32_t kLastGeneralSendTag = kEarlierBuild ? 0x4015 : 0x401A;
/* General write tag 0x400D: the later build sends a record whose first value
 * lies in 4001 to 4100 in its 512-byte form; the earlier one always sends
 * the 265-byte form. */
constexpr bool kLongTableForm = !kEarlierBuild;
/* General write tag 0x400E: the later build sends its pairs of 32-bit
 * values in device order in the long form (the length in bytes 3 to 6);
 * the earlier one leaves bytes 3 to 6 at 0 and sends the values as the
 * caller gave them. */
constexpr bool kPairsInDeviceOrder = !kEarlierBuild;
/* The per-device start: the earlier build raises a failed I/O lock and a
 * date stamp the scanner refuses to the device start as the item's failure
 * (the start then ends without closing the device); the later one returns
 * false for them as for every failed step. */
constexpr bool kOpenRaisesLockAndClock = kEarlierBuild;
/* The general operations' log lines: the earlier build logs the tag in
 * decimal only, and its read and write each log their own call; the later
 * build logs the tag in both forms and nothing more. */
constexpr bool kGeneralOperationOwnLines = kEarlierBuild;

/* The application buffer of a page over 50 MiB is capped at whole lines:
 * the earlier build counts the device's lines, the later one the caller's. */
constexpr bool kAPBufferCapInDeviceLines = kEarlierBuild;
constexpr const char* kAPBufferCapText = kEarlierBuild ? "AP buffer size more than 50MB , need decrease."
                                                       : "AP buffer size more than 50MB , need adjust.";

/* The JPEG work buffers: the later build sizes them in whole 16-line strips
 * of the device line above the transfer unit (its "Jpeg decode buffer
 * size"), the earlier one by the transfer unit itself. */
constexpr bool kJpegBufferInStrips = !kEarlierBuild;

/* The end of a compressed page of a fixed length whose size comes from the
 * scanner: the later build takes the length as the height, and a page its
 * scanner rotates by a quarter turn (without resizing) as turned; the
 * earlier one only cuts the scanner's height to the length. */
constexpr bool kFixedLengthFromScanner = !kEarlierBuild;

/* The push-button log: the earlier build writes the button indexes and the
 * function number in hexadecimal and the record's lines after a bulk read
 * only; the later one writes them in decimal and after every read. */
constexpr bool kButtonLogInHex = kEarlierBuild;
constexpr bool kButtonRecordLinesAfterInterrupt = !kEarlierBuild;

}  // namespace ovrdrv

#endif
