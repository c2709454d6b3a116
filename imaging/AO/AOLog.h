/* Log lines of the orientation detector. Progress, error and result lines
 * name the source unit and a fixed line number of the step that writes
 * them, so that a reader of the log can tell the steps apart; they go out
 * at the error level. */
#ifndef AO_LOG_H
#define AO_LOG_H

#include "core/ImvaDebug.h"

namespace imva {

constexpr uint32_t kAOLevelError = 0x80000001u;
constexpr uint32_t kAOLevelTrace = 1;

constexpr const char* kAOSrcMain = "AOMain";
constexpr const char* kAOSrcPreprocess = "AOPreprocess";
constexpr const char* kAOSrcPosition = "AOContourPositionRecognition";
constexpr const char* kAOSrcAnalysis = "AOanalysis";

}  // namespace imva

/* "[source:line] text" at the error level. */
#define AO_LOG(src, line, fmt, ...) \
    ::imva::MDBG(::imva::kAOLevelError, "", "", "[%s:%d] " fmt, (src), (line), ##__VA_ARGS__)

#endif
