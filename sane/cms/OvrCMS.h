/* The colour-matching layer the backend loads as "libOvrCMS.so_x64": an ICC
 * profile of the scanner converts scanned RGB lines to the sRGB space, then a
 * tone curve per channel is applied. Built on LittleCMS. */
#ifndef VEXO_OVRCMS_H
#define VEXO_OVRCMS_H

#include <stdint.h>

#define OVRCMS_API __attribute__((visibility("default")))

#ifdef __cplusplus
extern "C" {
#endif

/* Colour spaces: 0 RGB, 34 photo-tuned sRGB, 36 mix-tuned sRGB, 65535 unknown.
 * Intents: 0 perceptual, 1 relative, 2 saturation, 3 absolute. */
enum { OVR_CS_RGB = 0, OVR_CS_SRGB_PHOTO = 34, OVR_CS_SRGB_MIX = 36, OVR_CS_UNKNOWN = 65535 };

/* Takes the scanner's profile (the second profile, null, is the output: sRGB)
 * and builds the transform; returns the output colour space, or 65535 when
 * the profile cannot be used (missing, unreadable, not RGB). */
OVRCMS_API long Ovr_Icc_SetProfile(const char* profile, const char* outputProfile, long intent, long inSpace,
                                   long outSpace);
/* Builds the transform again with another intent; 0, or -1 without a profile. */
OVRCMS_API long Ovr_Icc_SetIntent(long intent, long inSpace, long outSpace);
/* Offsets added to red, green and blue, then the tone table of each channel
 * (`size` entries, 256 expected) applied after the conversion. */
OVRCMS_API long Ovr_Icc_Adjust(double r, double g, double b, const uint8_t* toneR, const uint8_t* toneG,
                               const uint8_t* toneB, long size);
/* Converts `pixels` 24-bit RGB pixels; src and dst may be the same line. */
OVRCMS_API long Ovr_Icc_Convert2(const uint8_t* src, uint8_t* dst, long pixels);

#ifdef __cplusplus
}
#endif

#endif
