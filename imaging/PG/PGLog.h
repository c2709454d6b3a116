/* Log lines of the gray-quality sources: "[%s:%d]"-style formats with the
 * source file, the line and (where the format asks) the routine's name; the
 * prefix is the routine's indentation string. */
#ifndef IMVA_PGLOG_H
#define IMVA_PGLOG_H

#include "core/ImvaDebug.h"

#define PG_LOG(level, indent, fmt, ...) ::imva::MDBG((level), "", (indent), fmt, kSrc, __LINE__, ##__VA_ARGS__)
#define PG_IN(level, indent) PG_LOG((level), (indent), "->[%s:%d] %s in\n", __func__)
#define PG_OUT(level, indent) PG_LOG((level), (indent), "<-[%s:%d] %s out\n", __func__)

#endif
