/* Log lines of the filter module: "[file:line] function ..." at the
 * module's level words. */
#ifndef IMVA_FILTER_LOG_H
#define IMVA_FILTER_LOG_H

#include "core/ImvaDebug.h"

namespace imva {

constexpr uint32_t kFilterLogError = 0x80000001u;
constexpr uint32_t kFilterLogEntry = 0x80000002u;
constexpr uint32_t kFilterLogFilter = 0x80000003u;
constexpr uint32_t kFilterLogKernel = 0x80000004u;

}  // namespace imva

#define F_LOG(level, fmt, ...) ::imva::MDBG((level), "", "", "[%s:%d] %s " fmt, kSrc, __LINE__, fn, ##__VA_ARGS__)

#endif
