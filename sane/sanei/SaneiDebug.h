/* The backend's debug log: lines go to standard error when their level is not
 * above the level read from SANE_DEBUG_VEXO_ADV, prefixed "[vexo_adv] " as the
 * SANE debug convention has it. */
#ifndef VEXO_SANE_SANEI_DEBUG_H
#define VEXO_SANE_SANEI_DEBUG_H

namespace ovrsane {

/* Reads the level from the environment variable "SANE_DEBUG_" followed by the
 * upper-case backend name; a missing or non-numeric value gives 0. */
void DebugInit(const char* backend);
int DebugLevel();
void DebugMsg(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));

}  // namespace ovrsane

#define DBG(level, ...) ::ovrsane::DebugMsg((level), __VA_ARGS__)

#endif
