/* Runs in the child process that umockdev-wrapper starts, against the
 * emulated PIN pad on USB HID: cardeon_hid_client LIBDIR OUT reads a PIN
 * through the framed protocol library's KeybordGetInputPassword for voice
 * codes 0 to 5 and through the PIN-pad layer, one "name voice result text"
 * line each into OUT. */
#include <dlfcn.h>

#include <fstream>
#include <string>

typedef long PinFn(unsigned char VoiceCode, char* Password, unsigned char TimeOutSec);

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    const std::string dir = argv[1];
    std::ofstream out(argv[2]);
    struct {
        const char* name;
        const char* file;
    } libraries[] = {{"telvane", "libTelvane.so"}, {"layer", "libTelvaneKeyboard.so"}};
    for (const auto& library : libraries) {
        void* handle = dlopen((dir + "/" + library.file).c_str(), RTLD_NOW | RTLD_LOCAL);
        PinFn* pin = handle ? reinterpret_cast<PinFn*>(dlsym(handle, "KeybordGetInputPassword")) : nullptr;
        if (!pin) return 3;
        for (unsigned char voice = 0; voice <= 5; ++voice) {
            char text[256] = {0};
            const long r = pin(voice, text, 3);
            out << library.name << " " << int(voice) << " " << r << " " << text << "\n";
        }
    }
    return 0;
}
