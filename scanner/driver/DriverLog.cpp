/* The driver log of both builds: the start-of-log banner and the log
 * profile the driver start hands to the shared log writer. */
#include "DriverLog.h"

#include <sys/utsname.h>

#include <ctime>

#include "CScannerManager.h"
#include "OvrJFIFWriter.h"
#include "OvraDrvThreadType.h"
#include "OvrPaths.h"

namespace ovrdrv {

using ovrshared::DbgPrintf;

namespace {

/* The interface library's start-of-log banner. */
void DumpSystemEnvironmentToLog() {
    DbgPrintf(1, "============Debug Start============");
    const time_t now = time(nullptr);
    struct tm local;
    localtime_r(&now, &local);
    DbgPrintf(1, "Date: %d/%d/%d %02d:%02d:%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
              local.tm_hour, local.tm_min, local.tm_sec);
    DbgPrintf(1, "Process ID: %x", ovrshared::GetCurrentOvraProcessId());
    struct utsname name = {};
    if (uname(&name) != 0) name = utsname();
    DbgPrintf(1, "%s: Version %s", name.sysname, name.release);
    char folder[260] = "";
    GetLLDFilePathLinux(folder, sizeof folder);
    DbgPrintf(1, "Driver LLD path (%s) version = %s.%s", folder, __DATE__, __TIME__);
}

void JfifWriterLine(const char* line) { DbgPrintf(1, "%s", line); }

/* The start of the log: the banner, and the JFIF writer's lines from here on. */
void StartDriverLog() {
    ovrshared::SetJfifLog(&JfifWriterLine);
    DumpSystemEnvironmentToLog();
}

}  // namespace

const ovrshared::DbgProfile kDrvDbgProfile = {"OvrDrv", true, false, &StartDriverLog};

}  // namespace ovrdrv
