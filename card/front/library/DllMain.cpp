/* Load and unload hooks of the front library: its own folder, the log file,
 * and the protocol, HSM and PIN-pad libraries beside it. A library that
 * cannot be loaded is no error here; the calls that need it answer -5. */
#include <cstring>
#include <string>

#include "CardSettings.h"
#include "FrontLibrary.h"
#include "SSCardDriver.h"
#include "TelvaneBinding.h"

char DllPath[512] = {0};
char TempPath[512] = {0};

namespace {

void Anchor() {}

class DllMainCommon {
public:
    DllMainCommon() {
        const std::string folder = LibraryFolder(reinterpret_cast<const void*>(&Anchor));
        if (folder.size() < sizeof DllPath) std::memcpy(DllPath, folder.c_str(), folder.size() + 1);
        std::strcpy(TempPath, "/tmp/");
        SetLogFile(BesideLibrary("log.txt").c_str());
        LoadTelvane(BesideLibrary("libTelvane.so"));
        LoadTelvaneHsm(BesideLibrary("libTelvaneHsm.so").c_str());
        LoadTelvaneKeyboard(BesideLibrary("libTelvaneKeyboard.so"));
    }
    ~DllMainCommon() {
        FreeTelvane();
        FreeTelvaneHsm();
        FreeTelvaneKeyboard();
    }
};

DllMainCommon dllmainCommon;

}  // namespace
