/* Log lines of the background module: "[file:line] function ..." at the
 * module's level words. */
#ifndef IMVA_BGP_LOG_H
#define IMVA_BGP_LOG_H

#include "core/ImvaDebug.h"

namespace imva {

constexpr uint32_t kBgpLogError = 0x80000001u;
constexpr uint32_t kBgpLogEntry = 0x80000003u;
constexpr uint32_t kBgpLogResult = 0x80000004u;
constexpr uint32_t kBgpLogDeep = 0x80000005u;
constexpr uint32_t kBgpLogTable = 0x80000006u;

}  // namespace imva

#define BGP_LOG(level, fmt, ...) ::imva::MDBG((level), "", "", "[%s:%d] %s " fmt, kSrc, __LINE__, __func__, ##__VA_ARGS__)
#define BGP_WRONG_PARAM() BGP_LOG(::imva::kBgpLogError, "Error!! Wrong parameters.\n")
#define BGP_NO_MEMORY(size) \
    BGP_LOG(::imva::kBgpLogError, "Error!! - Memory allocated. AllocatedSize=%u\n", static_cast<unsigned>(size))

#endif
