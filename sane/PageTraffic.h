/* What the page pipeline moves of one output image: the copies of page bytes
 * between the transfer buffer and the front end's reads, the bytes they
 * move, the bytes cleared and the bytes read. Counted on the front end's
 * thread and logged at the image's last read (debug level 3), so that a
 * change to the pipeline shows what it costs. */
#ifndef VEXO_SANE_PAGETRAFFIC_H
#define VEXO_SANE_PAGETRAFFIC_H

#include <cstdint>

namespace ovrsane {

/* A new output image: the counts start again. */
void ResetPageTraffic();
void CountPageCopy(uint64_t bytes);
void CountPageClear(uint64_t bytes);
void CountPageRead(uint64_t bytes);
/* The log line of the image read to its end. */
void LogPageTraffic();

}  // namespace ovrsane

#endif
