/* Error and warning lines of the contour code: "[file:line] ..." through the
 * library log, errors at level 1 and warnings at level 2, both with the
 * timing bit set. */
#ifndef SC_LOG_H
#define SC_LOG_H

#include "core/ImvaDebug.h"

#define SC_ERROR(fmt, ...) ::imva::MDBG(0x80000001u, "", "", fmt, "SCSketchContour", __LINE__, ##__VA_ARGS__)
#define SC_WARNING(fmt, ...) ::imva::MDBG(0x80000002u, "", "", fmt, "SCSketchContour", __LINE__, ##__VA_ARGS__)

#endif
