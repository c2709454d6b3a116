#include "SsScriptedReader.h"

#include <cstring>

#include "FrontTree.h"

namespace scripted {

std::deque<std::string> replies;
std::vector<std::string> sent;
long powerOnAnswer = -2;

}  // namespace scripted

using cardeon_test::Bytes;
using cardeon_test::FromHex;
using cardeon_test::ToHex;

extern "C" {
long ICC_Reader_Open() { return 1; }
long ICC_Reader_Close(long) { return 0; }
long ICC_Reader_PowerOn(long, int, unsigned char* atr) {
    for (long i = 0; i < scripted::powerOnAnswer; ++i) atr[i] = (unsigned char)(0x3B + i);
    return scripted::powerOnAnswer;
}
long ICC_Reader_PowerOff(long, int) { return 0; }
long ICC_Reader_GetInputPin(long, int, char*, int) { return -5; }
long TerminalGetSSCardDriverSn(char*) { return -5; }
long ICC_Reader_Application(long, int, long length, const unsigned char* command, unsigned char* response) {
    scripted::sent.push_back(ToHex(command, size_t(length)));
    if (scripted::replies.empty()) return -4;
    const std::string next = scripted::replies.front();
    scripted::replies.pop_front();
    if (next == "fail") return -4;
    const Bytes b = FromHex(next);
    if (!b.empty()) std::memcpy(response, b.data(), b.size());
    return long(b.size());
}
}
