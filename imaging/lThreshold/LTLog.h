/* Log lines of the dynamic threshold: "%d:[%s:%d]" with 0, the source file
 * name and the source line, at level 1. */
#ifndef IMVA_LTLOG_H
#define IMVA_LTLOG_H

#include "core/ImvaDebug.h"

#define LT_LOG(fmt, ...) ::imva::MDBG(1, "", "", fmt, 0, "lThreshold", __LINE__, ##__VA_ARGS__)

/* The same with a fixed line number, for lines whose number readers of the
 * log rely on. */
#define LT_LOG_AT(line, fmt, ...) ::imva::MDBG(1, "", "", fmt, 0, "lThreshold", line, ##__VA_ARGS__)

#endif
