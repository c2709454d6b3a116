/* Binding of the protocol library and of the PIN-pad library by name. A slot
 * is valid only while its library is loaded: closing a library always clears
 * every slot first, so no call can reach a closed library. */
#include "TelvaneBinding.h"

#include <dlfcn.h>

#include "FrontLibrary.h"

namespace telvane {
void (*pSetLogFile)(const char*) = nullptr;
#define CARDEON_DEFINE_SLOT(name, args) long(*p##name) args = nullptr;
CARDEON_TELVANE_FUNCTIONS(CARDEON_DEFINE_SLOT)
#undef CARDEON_DEFINE_SLOT
long (*pKeybordGetInputPassword)(unsigned char, char*, unsigned char) = nullptr;
}  // namespace telvane

namespace {

void* hDll = nullptr;
void* hDllKeyboard = nullptr;

template <typename F>
void Bind(void* library, const char* name, F*& slot) {
    slot = library ? reinterpret_cast<F*>(dlsym(library, name)) : nullptr;
}

void BindAll(void* library) {
    using namespace telvane;
    Bind(library, "SetLogFile", pSetLogFile);
#define CARDEON_BIND_SLOT(name, args) Bind(library, #name, p##name);
    CARDEON_TELVANE_FUNCTIONS(CARDEON_BIND_SLOT)
#undef CARDEON_BIND_SLOT
}

}  // namespace

bool LoadTelvane(const std::string& path) {
    FRONT_BANNER("LoadTelvane(DllFileName = %s)", path.c_str());
    if (hDll) FreeTelvane();
    hDll = dlopen(path.c_str(), RTLD_LAZY);
    if (!hDll) return false;
    BindAll(hDll);
    return true;
}

void FreeTelvane() {
    FRONT_BANNER("FreeTelvane()");
    BindAll(nullptr);
    if (hDll) dlclose(hDll);
    hDll = nullptr;
}

bool TelvaneLoaded() { return hDll != nullptr; }

bool LoadTelvaneKeyboard(const std::string& path) {
    FRONT_BANNER("LoadTelvaneKeyboard(DllFileName = %s)", path.c_str());
    if (hDllKeyboard) FreeTelvaneKeyboard();
    hDllKeyboard = dlopen(path.c_str(), RTLD_LAZY);
    if (!hDllKeyboard) return false;
    Bind(hDllKeyboard, "KeybordGetInputPassword", telvane::pKeybordGetInputPassword);
    return true;
}

void FreeTelvaneKeyboard() {
    FRONT_BANNER("FreeTelvaneKeyboard()");
    telvane::pKeybordGetInputPassword = nullptr;
    if (hDllKeyboard) dlclose(hDllKeyboard);
    hDllKeyboard = nullptr;
}
