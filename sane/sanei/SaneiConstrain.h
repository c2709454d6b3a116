/* Checks and adjusts an option value against its descriptor's constraint with
 * the SANE standard's rules: a range clamps (and rounds to the quantisation
 * step, setting SANE_INFO_INEXACT), a word list takes the nearest member, a
 * string list accepts an exact match or a unique case-insensitive prefix and
 * writes back the list's spelling; a BOOL must be 0 or 1. */
#ifndef VEXO_SANE_SANEI_CONSTRAIN_H
#define VEXO_SANE_SANEI_CONSTRAIN_H

#include <sane/sane.h>

SANE_Status sanei_constrain_value(const SANE_Option_Descriptor* opt, void* value, SANE_Word* info);

#endif
