/* Our HSM client library libTelvaneHsm.so: HsmAuthenticDw answers the
 * social-security driver's requests from master keys held in the card
 * libraries' settings file "CardLibrary.ini" beside it, in place of a
 * remote security module:
 *   HsmKey<key name> = 32 hexadecimal digits, the master key of that key
 *   name, else HsmKey = 32 digits for every name.
 * A card's key comes from the master key over the card's three dispersion
 * factors (taken from its region and historical bytes), a session key from
 * the card key over the card's challenge; environment 1 works with two-key
 * triple DES on 8-byte blocks, environments 2 and 3 with AES-128 on 16-byte
 * blocks (the hierarchy of the emulated card, see SsKeys.h of the card
 * emulator). Requests, fields each closed by "|":
 *   02|region|history|env|key|B|A|   external authentication: the
 *       cryptogram of challenge A under the session key of challenge B,
 *       then A (32 digits);
 *   03|region|history|env|key|C2|C1| the card's answer to INTERNAL
 *       AUTHENTICATE with C2 then C1, and 16 zero digits;
 *   04|region|history|env|key|R|header|PIN|  the secured PIN command under
 *       the session key of challenge R: the header, the enciphered PIN block
 *       (reload, PIN given) and the MAC;
 *   05|region|history|env|key|random|counter|amounts|32|terminal|time|serial|
 *       MAC1 of a purchase (8 digits).
 * Reply: "00|" + the digits + "|"; "01|" for a request it cannot serve. The
 * address argument is not used. */
#include <openssl/evp.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "CardSettings.h"
#include "Encrypt.h"

namespace {

using Bytes = std::vector<unsigned char>;

void Anchor() {}

bool FromHex(const std::string& text, Bytes* out) {
    if (text.size() % 2) return false;
    out->clear();
    for (size_t i = 0; i < text.size(); i += 2) {
        unsigned value = 0;
        if (std::sscanf(text.c_str() + i, "%2x", &value) != 1) return false;
        out->push_back((unsigned char)value);
    }
    return true;
}

std::string Hex(const Bytes& b) {
    std::string s;
    char pair[3];
    for (unsigned char c : b) std::snprintf(pair, sizeof pair, "%02X", c), s += pair;
    return s;
}

std::vector<std::string> Fields(const std::string& request) {
    std::vector<std::string> fields;
    size_t at = 0;
    for (size_t bar; (bar = request.find('|', at)) != std::string::npos; at = bar + 1)
        fields.push_back(request.substr(at, bar - at));
    return fields;
}

Bytes Concat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class Keys {
public:
    explicit Keys(int environment) : env_(environment) {}
    size_t block() const { return env_ == 1 ? 8 : 16; }

    Bytes Encipher(const Bytes& key, const Bytes& data) const {
        Bytes out(data.size());
        if (env_ == 1) {
            for (size_t at = 0; at + 8 <= data.size(); at += 8) TripleDES_Encrypt(&data[at], key.data(), &out[at]);
            return out;
        }
        int n = 0;
        EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
        EVP_EncryptInit_ex(ctx, EVP_aes_128_ecb(), nullptr, key.data(), nullptr);
        EVP_CIPHER_CTX_set_padding(ctx, 0);
        EVP_EncryptUpdate(ctx, out.data(), &n, data.data(), int(data.size()));
        EVP_CIPHER_CTX_free(ctx);
        return out;
    }
    Bytes Div(const Bytes& key, const Bytes& f) const {
        Bytes complement(8);
        for (size_t i = 0; i < 8; ++i) complement[i] = (unsigned char)~f[i];
        const Bytes head(f.begin(), f.begin() + 8);
        if (env_ == 1) return Concat(Encipher(key, head), Encipher(key, complement));
        return Encipher(key, Concat(head, complement));
    }
    Bytes Session(const Bytes& cardKey, Bytes challenge) const {
        challenge.resize(block(), 0);
        return env_ == 1 ? Div(cardKey, challenge) : Encipher(cardKey, challenge);
    }
    Bytes Pad(const Bytes& data) const {
        Bytes padded((data.size() / block() + 1) * block(), 0);
        std::copy(data.begin(), data.end(), padded.begin());
        padded[data.size()] = 0x80;
        return padded;
    }
    Bytes Mac(const Bytes& key, const Bytes& padded) const {
        Bytes chain(block(), 0);
        for (size_t at = 0; at + block() <= padded.size(); at += block()) {
            for (size_t i = 0; i < block(); ++i) chain[i] ^= padded[at + i];
            chain = Encipher(key, chain);
        }
        return Bytes(chain.begin(), chain.begin() + 4);
    }
    Bytes Fold(const Bytes& cipher) const {
        Bytes out(cipher.begin(), cipher.begin() + 8);
        if (env_ != 1)
            for (size_t i = 0; i < 8; ++i) out[i] ^= cipher[i + 8];
        return out;
    }

private:
    int env_;
};

/* The card's dispersion factors from its region and historical bytes. */
bool CardFactors(const std::string& region, const std::string& historyHex, Bytes* f1, Bytes* f2, Bytes* f3) {
    Bytes history;
    if (region.size() != 6 || !FromHex(historyHex, &history)) return false;
    std::string city = region;
    if (city.compare(0, 2, "33") == 0) city.replace(4, 2, "00");
    *f2 = Bytes(city.begin(), city.end());
    f2->insert(f2->end(), {'s', 'x'});
    const std::string province = region.substr(0, 2) + "0000sh";
    *f3 = Bytes(province.begin(), province.end());
    f1->assign(8, 0);
    for (size_t i = 0; i < 8 && 5 + i < history.size(); ++i) (*f1)[i] = history[5 + i];
    return true;
}

std::string Answer(const std::vector<std::string>& f, const std::string& settings) {
    if (f.size() < 7) return "";
    const int env = std::atoi(f[3].c_str());
    if (env < 1 || env > 3) return "";
    Bytes master, f1, f2, f3;
    if (!FromHex(ReadCardSetting(settings, "HsmKey" + f[4], ReadCardSetting(settings, "HsmKey", "")), &master) ||
        master.size() != 16 || !CardFactors(f[1], f[2], &f1, &f2, &f3))
        return "";
    const Keys k(env);
    const Bytes cardKey = k.Div(k.Div(k.Div(master, f3), f2), f1);
    Bytes a, b;
    if (f[0] == "02" || f[0] == "03") {
        if (f.size() != 7 || !FromHex(f[5], &b) || !FromHex(f[6], &a) || a.size() != 8 || b.size() != 8) return "";
        a.resize(k.block(), 0);
        const Bytes cryptogram = k.Fold(k.Encipher(k.Session(cardKey, b), a));
        a.resize(8);
        return Hex(cryptogram) + (f[0] == "02" ? Hex(a) : std::string(16, '0'));
    }
    if (f[0] == "04") {
        Bytes challenge, header;
        if (f.size() != 8 || !FromHex(f[5], &challenge) || challenge.size() != 8 || !FromHex(f[6], &header) ||
            header.size() != 5)
            return "";
        const Bytes session = k.Session(cardKey, challenge);
        Bytes body;
        if (!f[7].empty()) {
            Bytes pin;
            std::string digits = f[7];
            if (digits.size() % 2) digits += 'F';
            if (!FromHex(digits, &pin)) return "";
            Bytes plain = {(unsigned char)pin.size()};
            plain.insert(plain.end(), pin.begin(), pin.end());
            body = k.Encipher(session, k.Pad(plain));
        }
        const Bytes command = Concat(header, body);
        return Hex(Concat(command, k.Mac(session, k.Pad(command))));
    }
    if (f[0] == "05") {
        Bytes random, counter, amounts, terminal, when, serial;
        if (f.size() != 12 || !FromHex(f[5], &random) || random.size() != 4 || !FromHex(f[6], &counter) ||
            counter.size() != 2 || !FromHex(f[7], &amounts) || amounts.size() != 8 || !FromHex(f[9], &terminal) ||
            terminal.size() != 6 || !FromHex(f[10], &when) || when.size() != 7 || !FromHex(f[11], &serial) ||
            serial.size() != 4)
            return "";
        const Bytes session = k.Div(cardKey, Concat(Concat(random, counter), Bytes(serial.begin() + 2, serial.end())));
        const Bytes data = Concat(Concat(Concat(Concat(Bytes(4, 0), amounts), {0x32}), terminal), when);
        return Hex(k.Mac(session, k.Pad(data)));
    }
    return "";
}

}  // namespace

/* 0 when the request was answered (the reply says how); -1 without a reply
 * buffer. Reply holds 4,096 bytes. */
extern "C" __attribute__((visibility("default"))) long HsmAuthenticDw(const char*, const char* Request, char* Reply) try {
    if (!Reply) return -1;
    const std::string settings = LibraryFolder(reinterpret_cast<const void*>(&Anchor)) + kCardSettingsFileName;
    const std::string digits = Answer(Fields(Request ? Request : ""), settings);
    std::snprintf(Reply, 4096, "%s", digits.empty() ? "01|" : ("00|" + digits + "|").c_str());
    return 0;
} catch (const std::exception&) {
    return -1;
}
