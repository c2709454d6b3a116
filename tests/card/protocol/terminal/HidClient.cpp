/* Runs libTelvane against the emulated terminal on USB HID, in the process
 * that umockdev-wrapper starts: telvane_hid_client DIR SCENARIO OUT loads
 * DIR/libTelvane.so, runs the scenario and writes one "name=result ..." line
 * per call into OUT. */
#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "TempDir.h"

namespace {

typedef unsigned long ULen;
void* lib = nullptr;

template <typename F>
F* Fn(const char* name) {
    return reinterpret_cast<F*>(dlsym(lib, name));
}

void ReadIdCard(std::ofstream& out) {
    out << "IdFindCard=" << Fn<long()>("IdFindCard")() << "\n";
    out << "IdSelectCard=" << Fn<long()>("IdSelectCard")() << "\n";
    std::vector<unsigned char> ch(2048), ph(2048), fp(2048);
    ULen chLen = 0, phLen = 0, fpLen = 0;
    long r = Fn<long(unsigned char*, ULen*, unsigned char*, ULen*, unsigned char*, ULen*)>("IdReadBaseFpMsg")(
        ch.data(), &chLen, ph.data(), &phLen, fp.data(), &fpLen);
    using vexo_test::HexText;
    out << "IdReadBaseFpMsg=" << r << " " << HexText(ch.data(), chLen) << " " << HexText(ph.data(), phLen) << " "
        << HexText(fp.data(), fpLen) << "\n";
    char sam[64] = {0};
    out << "SamGetIdStr=" << Fn<long(char*)>("SamGetIdStr")(sam) << " " << sam << "\n";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) return 2;
    std::string dir = argv[1], scenario = argv[2];
    lib = dlopen((dir + "/libTelvane.so").c_str(), RTLD_NOW);
    if (!lib) {
        std::fprintf(stderr, "%s\n", dlerror());
        return 3;
    }
    std::ofstream out(argv[3]);
    auto open = Fn<long(const char*, const char*, const char*)>("OpenDevice");
    if (scenario == "framed" || scenario == "framed-control") {
        out << "OpenDevice=" << (open("USB", "4C4A0101", scenario == "framed" ? "" : "MC;T3000") > 0) << "\n";
        ReadIdCard(out);
        char pin[256] = {0};
        long r = Fn<long(unsigned char, char*, unsigned char)>("KeybordGetInputPassword")(1, pin, 5);
        out << "KeybordGetInputPassword=" << r << " " << pin << "\n";
    } else if (scenario == "apdu") {
        out << "OpenDevice=" << (open("USB", "4C4A0101", "") > 0) << "\n";
        ReadIdCard(out);
        char t1[512] = {0}, t2[512] = {0}, t3[512] = {0};
        long r = Fn<long(unsigned char, char*, char*, char*, unsigned char)>("MagRead")(123, t1, t2, t3, 5);
        out << "MagRead=" << r << " " << t1 << " " << t2 << "\n";
    }
    out << "CloseDevice=" << Fn<long()>("CloseDevice")() << "\n";
    dlclose(lib);
    return 0;
}
