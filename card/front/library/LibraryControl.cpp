/* Exports that swap the protocol library, report the version and move the
 * log file. */
#include <cstdio>
#include <cstring>
#include <exception>

#include "FrontLibrary.h"
#include "TelvaneBinding.h"

CARDEON_API long SetTerminalLibrary(const char* LibraryFileName) try {
    const char* name = LibraryFileName ? LibraryFileName : "";
    FRONT_BANNER("SetTerminalLibrary(LibraryFileName = %s)", name);
    char path[1024] = {0};
    if (!std::strchr(name, ':') && !std::strchr(name, '/'))
        std::snprintf(path, sizeof path, "%s%s", DllPath, name);
    else
        std::snprintf(path, sizeof path, "%s", name);
    FreeTelvane();
    return LoadTelvane(path) ? 0 : -1;
} catch (const std::exception&) {
    return kFrontFailed;
}

CARDEON_API long GetLibraryInfo(char* Version, char* Description) {
    FRONT_BANNER("GetLibraryInfo(Version, Description)");
    char version[256] = {0}, description[256] = {0};
    if (telvane::pGetLibraryInfo) {
        telvane::pGetLibraryInfo(version, description);
        version[sizeof version - 1] = description[sizeof description - 1] = '\0';
    }
    std::sprintf(Version, "V3.20%s", version);
    std::strcpy(Description, description);
    CARD_LOG("Version = %s, Description = %s", Version, Description);
    return 0;
}

CARDEON_API long SetLogFileEx(const char* LogFileName) {
    FRONT_BANNER("SetLogFileEx(LogFileName = %s)", LogFileName ? LogFileName : "");
    if (!telvane::pSetLogFile) return -5;
    telvane::pSetLogFile(LogFileName);
    SetLogFile(LogFileName);
    return 0;
}

CARDEON_API long SetJNIEnv(void* env) {
    if (!telvane::pSetJNIEnv) return -5;
    return telvane::pSetJNIEnv(env);
}
