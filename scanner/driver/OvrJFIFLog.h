/* The JFIF writer's log lines: "[file:line] function" and the quoted message,
 * at driver log level 1. */
#ifndef OVRDRV_OVRJFIFLOG_H
#define OVRDRV_OVRJFIFLOG_H

#include <cstdio>

#include "dbg.h"

#define JFIF_LOG(on, format, ...)                                                                          \
    do {                                                                                                   \
        if (on) ovrlld::DbgPrintf(1, "[%s:%d] %s \"" format "\"", "OvrJFIFWriter", __LINE__, __func__, \
                                  ##__VA_ARGS__);                                                          \
    } while (0)

#endif
