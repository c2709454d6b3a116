/* The page pipeline's counts of one output image. */
#include "PageTraffic.h"

#include "sanei/SaneiDebug.h"

namespace ovrsane {

namespace {

// Plain fields without a lock, so the counting calls must stay on one thread.
struct Traffic {
    unsigned copies = 0;
    uint64_t copied = 0, cleared = 0, read = 0;
};
Traffic g_traffic;

}  // namespace

// One assignment puts every counter back to 0, including fields added later.
void ResetPageTraffic() { g_traffic = Traffic{}; }

void CountPageCopy(uint64_t bytes) {
    ++g_traffic.copies;
    g_traffic.copied += bytes;
}

void CountPageClear(uint64_t bytes) { g_traffic.cleared += bytes; }

void CountPageRead(uint64_t bytes) { g_traffic.read += bytes; }

// Logging leaves the counts as they are; they grow until ResetPageTraffic runs.
void LogPageTraffic() {
    DBG(3, "page traffic: %u copies of %llu bytes, %llu bytes cleared, %llu bytes read\n", g_traffic.copies,
        (unsigned long long)g_traffic.copied, (unsigned long long)g_traffic.cleared,
        (unsigned long long)g_traffic.read);
}

}  // namespace ovrsane
