/* The SANE client's process-wide state, shared by its source files. */
#ifndef VEXO_APP_VEXOSANESTATE_H
#define VEXO_APP_VEXOSANESTATE_H

#include <sane/sane.h>

#include <cstddef>

#include "VexoSane.h"

extern SANE_Handle hand;                  // the open device, or null
extern const SANE_Device** device_list;   // owned by the SANE library
extern const SANE_Device* device;         // the entry chosen last

/* Indexes of the options the application knows, -1 where the open device
 * lacks them. */
extern int serialnumber_optind, mode_optind, resolution_optind, source_optind, BSeriersSource_optind,
    preview_optind, brightness_optind, contrast_optind, tlx_optind, tly_optind, brx_optind, bry_optind,
    ultrasonic_optind, multiFedStop_optind, multiFedStopMode_optind, powerSave_optind, powerOff_optind,
    rotate_optind, autoRotate_optind, autoCropDeskew_optind, punch_hole_remove_optind, delBlankPage_optind,
    blank_page_removal_mode_optind, blank_page_threshold_optind, mutiStream_optind, split_optind,
    merge_optind, rollerCount_optind, resetRollerCount_optind, padScanCount_optind, resetPadScanCount_optind,
    adfSimpleCount_optind, adfDuplexCount_optind;

/* Sets every option index to -1. */
void ResetOptionIndexes();

/* The value of option `index` as text into buf (at most size - 1 characters
 * and a NUL): "%d" for integers, "yes"/"no", "%g" for fixed point, strings
 * as they are; empty for inactive options and for values that are neither a
 * string nor one word. */
void GetCurScanValue(const SANE_Option_Descriptor* desc, int index, Vexo_Char* buf, size_t size);

#endif
