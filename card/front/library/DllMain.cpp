/* Load and unload hooks of the front library: its own folder, the log file,
 * and the protocol, HSM and PIN-pad libraries beside it. A library that
 * cannot be loaded is no error here; the calls that need it answer -5. */
#include <dlfcn.h>

#include <cstring>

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
        Dl_info info;
        if (dladdr(reinterpret_cast<void*>(&Anchor), &info) && info.dli_fname) {
            const char* file = info.dli_fname;
            const char* slash = std::strrchr(file, '/');
            size_t n = slash ? size_t(slash - file) + 1 : 0;
            if (n < sizeof DllPath) std::memcpy(DllPath, file, n);
        }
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
