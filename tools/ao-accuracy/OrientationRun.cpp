/*
 * Runs the orientation engine on a packed page and tells from the engine's log which recogniser
 * decided. CaptureDecisions sets the log path that all runs share; Run calls the engine, then
 * reads and empties the log, so runs must not overlap.
 */
#include "OrientationRun.h"

#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "AO/AOMain.h"
#include "core/ImvaLifecycle.h"

namespace aotools {
namespace {

std::string g_log;

// Reading empties the log, so call it once per engine run; a second call would find no tag and
// return Table.
Decider ReadDecider() {
    if (g_log.empty()) return Decider::None;
    std::ifstream in(g_log);
    std::stringstream text;
    text << in.rdbuf();
    in.close();
    std::ofstream(g_log, std::ios::trunc).close();
    const std::string s = text.str();
    if (s.find("#QGDSUJNYYGPZODJE") != std::string::npos || s.find("#EOJDKSNJUGXPLWUF") != std::string::npos)
        return Decider::Position;
    if (s.find("#FTJHSKMUHSTRKSBVKSPK") != std::string::npos) return Decider::Signature;
    // Table is inferred from the absence of tags, so an empty log gives it too.
    return Decider::Table;
}

}  // namespace

void CaptureDecisions(const std::string& folder) {
    mkdir(folder.c_str(), 0700);
    /* Bit 31 alone: only the lines of level words with bit 31 are written. */
    imva::SetDebugMode(0x80000000u, folder.c_str());
    g_log = folder + "/DebugLog.Log";
    std::ofstream(g_log, std::ios::trunc).close();
}

Outcome Run(const textpages::Packed& page, int dpi, int aoMode, int areaLeft, int areaTop, int areaRight,
            int areaBottom) {
    Outcome o;
    o.status = imva::AOEngineMain(page.data.data(), &o.angle, uint8_t(page.bitsPerPixel), page.width, page.height,
                                  page.bytesPerLine, dpi, nullptr, nullptr, 0, aoMode, areaLeft, areaTop, areaRight,
                                  areaBottom);
    o.decider = ReadDecider();
    // Without an angle, the inferred Table means nothing decided; a logged Position or Signature
    // is kept.
    if (o.angle < 0 && o.decider == Decider::Table) o.decider = Decider::None;
    return o;
}

const char* DeciderName(Decider d) {
    switch (d) {
        case Decider::Position: return "position";
        case Decider::Signature: return "signature";
        case Decider::Table: return "table";
        default: return "none";
    }
}

}  // namespace aotools
