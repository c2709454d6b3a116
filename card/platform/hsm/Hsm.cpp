/* Our HSM client library libTelvaneHsm.so: HsmAuthenticDw answers the
 * social-security driver's external-authentication requests from keys held
 * in the card libraries' settings file "CardLibrary.ini" beside it, in place
 * of a remote security module:
 *   HsmKey<key id> = 32 hexadecimal digits (the two-key triple-DES key of
 *   that read-key identifier), else HsmKey = 32 digits for every key.
 * Request: "02|region|history|environment|key id|challenge B|challenge A|".
 * Reply: "00|" + the cryptogram (challenge A enciphered under the key) and
 * challenge B, 32 hexadecimal digits, + "|"; "01|" for a request it cannot
 * serve (malformed, or no key). The address argument is not used. */

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "CardSettings.h"
#include "Encrypt.h"

namespace {

void Anchor() {}

bool FromHex(const std::string& text, size_t bytes, unsigned char* out) {
    if (text.size() != 2 * bytes) return false;
    for (size_t i = 0; i < bytes; ++i) {
        unsigned value = 0;
        if (std::sscanf(text.c_str() + 2 * i, "%2x", &value) != 1) return false;
        out[i] = (unsigned char)value;
    }
    return true;
}

std::vector<std::string> Fields(const std::string& request) {
    std::vector<std::string> fields;
    size_t at = 0;
    for (size_t bar; (bar = request.find('|', at)) != std::string::npos; at = bar + 1)
        fields.push_back(request.substr(at, bar - at));
    return fields;
}

}  // namespace

/* 0 when the request was answered (the reply says how); -1 without a reply
 * buffer. Reply holds 4,096 bytes. */
extern "C" __attribute__((visibility("default"))) long HsmAuthenticDw(const char*, const char* Request, char* Reply) {
    if (!Reply) return -1;
    std::strcpy(Reply, "01|");
    const std::vector<std::string> f = Fields(Request ? Request : "");
    if (f.size() != 7 || f[0] != "02") return 0;
    const std::string settings = LibraryFolder(reinterpret_cast<const void*>(&Anchor)) + kCardSettingsFileName;
    const std::string keyText = ReadCardSetting(settings, "HsmKey" + f[4], ReadCardSetting(settings, "HsmKey", ""));
    unsigned char key[16], b[8], a[8], cryptogram[8];
    if (!FromHex(keyText, 16, key) || !FromHex(f[5], 8, b) || !FromHex(f[6], 8, a)) return 0;
    TripleDES_Encrypt(a, key, cryptogram);
    std::string reply = "00|";
    char pair[3];
    for (unsigned char c : cryptogram) std::snprintf(pair, sizeof pair, "%02X", c), reply += pair;
    for (unsigned char c : b) std::snprintf(pair, sizeof pair, "%02X", c), reply += pair;
    reply += "|";
    std::strcpy(Reply, reply.c_str());
    return 0;
}
