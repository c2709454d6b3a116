/* The command layer under its exported names, for callers outside the
 * front library. Their reply buffers are not sized by the caller: each
 * export writes at most kExportedReply bytes into resp (a longer answer is
 * the reader failure FF FF), so callers give that much. The key delivery
 * shares its name with the shared DES routines' key derivation, which keeps
 * the C name: it is exported as a C++ overload. */
#include <cstring>
#include <exception>

#include "SSCardDriver.h"

namespace {

constexpr size_t kExportedReply = 1024;

template <typename F>
long WithReply(long* rlen, unsigned char* resp, F call) {
    ss::Reply r(resp, kExportedReply);
    const long result = call(r);
    *rlen = r.length;
    return result;
}

}  // namespace

SSCARD_API long SSCardOpenDevice() try {
    return ss::SSCardOpenDevice();
} catch (const std::exception&) {
    return kFrontFailed;
}
SSCARD_API long SSCardCloseDevice() { return ss::SSCardCloseDevice(); }
SSCARD_API long SwitchToSlot(unsigned char slot) { return ss::SwitchToSlot(slot); }
/* atr holds 256 bytes. */
SSCARD_API long SSCardCardPowerOn(long* atrlen, unsigned char* atr) try {
    return ss::SSCardCardPowerOn(atrlen, atr);
} catch (const std::exception&) {
    return kFrontFailed;
}
SSCARD_API long SSCardCardPowerOff() { return ss::SSCardCardPowerOff(); }
/* pin holds 256 bytes. */
SSCARD_API long SSCardGetInputPin(long voice, char* pin, long timeout) {
    ss::SecretText text;
    const long result = ss::SSCardGetInputPin(voice, text, timeout);
    std::memcpy(pin, text.c_str(), text.size() + 1);
    return result;
}
/* out holds 256 bytes. */
SSCARD_API long SSCardGetDeviceInfo(char* out) { return ss::SSCardGetDeviceInfo(out); }
SSCARD_API long APDU(long len, const unsigned char* cmd, long* rlen, unsigned char* resp) try {
    return WithReply(rlen, resp, [&](ss::Reply& r) { return ss::APDU(len, cmd, r); });
} catch (const std::exception&) {
    return kFrontFailed;
}

SSCARD_API long SelectFile(unsigned char df, unsigned char ef, long* rlen, unsigned char* resp) try {
    return WithReply(rlen, resp, [&](ss::Reply& r) { return ss::SelectFile(df, ef, r); });
} catch (const std::exception&) {
    return kFrontFailed;
}

SSCARD_API long ReadRecord(unsigned char tag, unsigned char len, long* rlen, unsigned char* resp) try {
    return WithReply(rlen, resp, [&](ss::Reply& r) { return ss::ReadRecord(tag, len, r); });
} catch (const std::exception&) {
    return kFrontFailed;
}

SSCARD_API long ReadNextRecord(unsigned char tag, unsigned char len, long* rlen, unsigned char* resp) try {
    return WithReply(rlen, resp, [&](ss::Reply& r) { return ss::ReadNextRecord(tag, len, r); });
} catch (const std::exception&) {
    return kFrontFailed;
}

SSCARD_API long ReadRecordByNo(unsigned char record, unsigned char len, long* rlen, unsigned char* resp) try {
    return WithReply(rlen, resp, [&](ss::Reply& r) { return ss::ReadRecordByNo(record, len, r); });
} catch (const std::exception&) {
    return kFrontFailed;
}

SSCARD_API long ReadBinary(unsigned char p1, unsigned char p2, unsigned char le, long* rlen, unsigned char* resp) try {
    return WithReply(rlen, resp, [&](ss::Reply& r) { return ss::ReadBinary(p1, p2, le, r); });
} catch (const std::exception&) {
    return kFrontFailed;
}

SSCARD_API long UpdateRecord(unsigned char tag, unsigned char len, const unsigned char* data, long* rlen, unsigned char* resp) try {
    return WithReply(rlen, resp, [&](ss::Reply& r) { return ss::UpdateRecord(tag, len, data, r); });
} catch (const std::exception&) {
    return kFrontFailed;
}

SSCARD_API long UpdateNextRecord(unsigned char tag, unsigned char len, const unsigned char* data, long* rlen, unsigned char* resp) try {
    return WithReply(rlen, resp, [&](ss::Reply& r) { return ss::UpdateNextRecord(tag, len, data, r); });
} catch (const std::exception&) {
    return kFrontFailed;
}

SSCARD_API long UpdateCycleRecord(unsigned char len, const unsigned char* data, long* rlen, unsigned char* resp) try {
    return WithReply(rlen, resp, [&](ss::Reply& r) { return ss::UpdateCycleRecord(len, data, r); });
} catch (const std::exception&) {
    return kFrontFailed;
}

SSCARD_API long UpdateRecordByNo(unsigned char record, unsigned char len, const unsigned char* data, long* rlen, unsigned char* resp) try {
    return WithReply(rlen, resp, [&](ss::Reply& r) { return ss::UpdateRecordByNo(record, len, data, r); });
} catch (const std::exception&) {
    return kFrontFailed;
}

SSCARD_API long UpdateBinary(unsigned char p1, unsigned char p2, unsigned char len, const unsigned char* data, long* rlen, unsigned char* resp) try {
    return WithReply(rlen, resp, [&](ss::Reply& r) { return ss::UpdateBinary(p1, p2, len, data, r); });
} catch (const std::exception&) {
    return kFrontFailed;
}

SSCARD_API long GetRandom(unsigned char len, long* rlen, unsigned char* resp) try {
    return WithReply(rlen, resp, [&](ss::Reply& r) { return ss::GetRandom(len, r); });
} catch (const std::exception&) {
    return kFrontFailed;
}

SSCARD_API long GetResponse(unsigned char le, long* rlen, unsigned char* resp) try {
    return WithReply(rlen, resp, [&](ss::Reply& r) { return ss::GetResponse(le, r); });
} catch (const std::exception&) {
    return kFrontFailed;
}

SSCARD_API long InternalAuth(const unsigned char* first, const unsigned char* second, long* rlen, unsigned char* resp) try {
    return WithReply(rlen, resp, [&](ss::Reply& r) { return ss::InternalAuth(first, second, r); });
} catch (const std::exception&) {
    return kFrontFailed;
}

SSCARD_API long ExternalAuth(unsigned char key, const unsigned char* cryptogram, const unsigned char* challenge, long* rlen, unsigned char* resp) try {
    return WithReply(rlen, resp, [&](ss::Reply& r) { return ss::ExternalAuth(key, cryptogram, challenge, r); });
} catch (const std::exception&) {
    return kFrontFailed;
}

SSCARD_API long VerifyPIN(const char* pin, long* rlen, unsigned char* resp) try {
    return WithReply(rlen, resp, [&](ss::Reply& r) { return ss::VerifyPIN(pin, r); });
} catch (const std::exception&) {
    return kFrontFailed;
}

SSCARD_API long ChangePIN(const char* oldPin, const char* newPin, long* rlen, unsigned char* resp) try {
    return WithReply(rlen, resp, [&](ss::Reply& r) { return ss::ChangePIN(oldPin, newPin, r); });
} catch (const std::exception&) {
    return kFrontFailed;
}

SSCARD_API long InitForLoad(unsigned char key, const unsigned char* amount, long* rlen, unsigned char* resp) try {
    return WithReply(rlen, resp, [&](ss::Reply& r) { return ss::InitForLoad(key, amount, r); });
} catch (const std::exception&) {
    return kFrontFailed;
}

SSCARD_API long CreditForLoad(const unsigned char* dateTime, const unsigned char* mac2, long* rlen, unsigned char* resp) try {
    return WithReply(rlen, resp, [&](ss::Reply& r) { return ss::CreditForLoad(dateTime, mac2, r); });
} catch (const std::exception&) {
    return kFrontFailed;
}

SSCARD_API long InitForPurchase(unsigned char key, const unsigned char* m1, const unsigned char* m2, const unsigned char* m3, const unsigned char* terminal, long* rlen, unsigned char* resp) try {
    return WithReply(rlen, resp, [&](ss::Reply& r) { return ss::InitForPurchase(key, m1, m2, m3, terminal, r); });
} catch (const std::exception&) {
    return kFrontFailed;
}

SSCARD_API long DebitForPurchase(const unsigned char* number, const unsigned char* dateTime, const unsigned char* mac1, long* rlen, unsigned char* resp) try {
    return WithReply(rlen, resp, [&](ss::Reply& r) { return ss::DebitForPurchase(number, dateTime, mac1, r); });
} catch (const std::exception&) {
    return kFrontFailed;
}

SSCARD_API long GetCIA(long* rlen, unsigned char* resp) try {
    return WithReply(rlen, resp, [&](ss::Reply& r) { return ss::GetCIA(r); });
} catch (const std::exception&) {
    return kFrontFailed;
}

SSCARD_API long GetSPIP(long* rlen, unsigned char* resp) try {
    return WithReply(rlen, resp, [&](ss::Reply& r) { return ss::GetSPIP(r); });
} catch (const std::exception&) {
    return kFrontFailed;
}

SSCARD_API long GetSPFP(long* rlen, unsigned char* resp) try {
    return WithReply(rlen, resp, [&](ss::Reply& r) { return ss::GetSPFP(r); });
} catch (const std::exception&) {
    return kFrontFailed;
}

SSCARD_API long SelectPsamFile(unsigned char df, unsigned char ef, long* rlen, unsigned char* resp) try {
    return WithReply(rlen, resp, [&](ss::Reply& r) { return ss::SelectPsamFile(df, ef, r); });
} catch (const std::exception&) {
    return kFrontFailed;
}

SSCARD_API long PsamInitializeEnvironment(unsigned char environment, long* rlen, unsigned char* resp) try {
    return WithReply(rlen, resp, [&](ss::Reply& r) { return ss::PsamInitializeEnvironment(environment, r); });
} catch (const std::exception&) {
    return kFrontFailed;
}

/* long DeliverySessionKey(unsigned char, unsigned char, const unsigned char*,
 * const unsigned char*, const unsigned char*, const unsigned char*, long*,
 * unsigned char*) */
__attribute__((visibility("default"))) long DeliverySessionKey(unsigned char p1, unsigned char p2,
                                                               const unsigned char* f1, const unsigned char* f2,
                                                               const unsigned char* f3, const unsigned char* data,
                                                               long* rlen, unsigned char* resp) {
    return WithReply(rlen, resp, [&](ss::Reply& r) { return ss::DeliverySessionKey(p1, p2, f1, f2, f3, data, r); });
}

SSCARD_API long CipherData(unsigned char len, const unsigned char* data, long* rlen, unsigned char* resp) try {
    return WithReply(rlen, resp, [&](ss::Reply& r) { return ss::CipherData(len, data, r); });
} catch (const std::exception&) {
    return kFrontFailed;
}

SSCARD_API long MacCipherData(long len1, const unsigned char* data1, unsigned char len2, const unsigned char* data2, long* rlen, unsigned char* resp) try {
    return WithReply(rlen, resp, [&](ss::Reply& r) { return ss::MacCipherData(len1, data1, len2, data2, r); });
} catch (const std::exception&) {
    return kFrontFailed;
}

SSCARD_API long ExternalAuthentic(const unsigned char* f1, const unsigned char* f2, const unsigned char* f3, unsigned char df, unsigned char ef, unsigned char key, unsigned char p1, unsigned char p2, long* rlen, unsigned char* resp) try {
    return WithReply(rlen, resp, [&](ss::Reply& r) { return ss::ExternalAuthentic(f1, f2, f3, df, ef, key, p1, p2, r); });
} catch (const std::exception&) {
    return kFrontFailed;
}

SSCARD_API long GetMac(long unused, const unsigned char* challenge, const unsigned char* f1, const unsigned char* f2, const unsigned char* f3, unsigned char p1, unsigned char p2, long ivlen, const unsigned char* iv, unsigned char datalen, const unsigned char* data, long* rlen, unsigned char* resp) try {
    return WithReply(rlen, resp, [&](ss::Reply& r) { return ss::GetMac(unused, challenge, f1, f2, f3, p1, p2, ivlen, iv, datalen, data, r); });
} catch (const std::exception&) {
    return kFrontFailed;
}

SSCARD_API long GetEncryptionData(long unused, const unsigned char* challenge, const unsigned char* f1, const unsigned char* f2, const unsigned char* f3, unsigned char p1, unsigned char p2, unsigned char datalen, const unsigned char* data, long* rlen, unsigned char* resp) try {
    return WithReply(rlen, resp, [&](ss::Reply& r) { return ss::GetEncryptionData(unused, challenge, f1, f2, f3, p1, p2, datalen, data, r); });
} catch (const std::exception&) {
    return kFrontFailed;
}

SSCARD_API long InitSamForPurchase(unsigned char len, const unsigned char* data, long* rlen, unsigned char* resp) try {
    return WithReply(rlen, resp, [&](ss::Reply& r) { return ss::InitSamForPurchase(len, data, r); });
} catch (const std::exception&) {
    return kFrontFailed;
}

SSCARD_API long CreditSamForPurchase(const unsigned char* mac2, long* rlen, unsigned char* resp) try {
    return WithReply(rlen, resp, [&](ss::Reply& r) { return ss::CreditSamForPurchase(mac2, r); });
} catch (const std::exception&) {
    return kFrontFailed;
}

SSCARD_API long UnblockPIN(long atrlen, const unsigned char* atr, const unsigned char* mac, const unsigned char* ext, long* rlen, unsigned char* resp) try {
    return WithReply(rlen, resp, [&](ss::Reply& r) { return ss::UnblockPIN(atrlen, atr, mac, ext, r); });
} catch (const std::exception&) {
    return kFrontFailed;
}

SSCARD_API long ReloadPIN(long atrlen, const unsigned char* atr, const char* pin, const unsigned char* key, const unsigned char* ext, long* rlen, unsigned char* resp) try {
    return WithReply(rlen, resp, [&](ss::Reply& r) { return ss::ReloadPIN(atrlen, atr, pin, key, ext, r); });
} catch (const std::exception&) {
    return kFrontFailed;
}

SSCARD_API long GetHistoryByte(long atrlen, const unsigned char* atr, unsigned char slot, long* outlen,
                               unsigned char* out) {
    return ss::GetHistoryByte(atrlen, atr, slot, outlen, out);
}
SSCARD_API long GetFSYZ(long atrlen, const unsigned char* atr, unsigned char* f1, unsigned char* f2, unsigned char* f3) try {
    return ss::GetFSYZ(atrlen, atr, f1, f2, f3);
} catch (const std::exception&) {
    return kFrontFailed;
}
SSCARD_API long InternalAuthentic(const unsigned char* f1, const unsigned char* f2, const unsigned char* f3,
                                  unsigned char p1, unsigned char p2) try {
    return ss::InternalAuthentic(f1, f2, f3, p1, p2);
} catch (const std::exception&) {
    return kFrontFailed;
}
SSCARD_API long GetPsamInfo0016(unsigned char* terminal) try {
    return ss::GetPsamInfo0016(terminal);
} catch (const std::exception&) {
    return kFrontFailed;
}
SSCARD_API long GetPsamInfo0015(char* o1, char* o2, char* o3, char* o4, char* o5) try {
    return ss::GetPsamInfo0015(o1, o2, o3, o4, o5);
} catch (const std::exception&) {
    return kFrontFailed;
}
/* out holds 6 bytes. */
SSCARD_API long GetPsamInfo0019(unsigned char* out) try {
    return ss::GetPsamInfo0019(out);
} catch (const std::exception&) {
    return kFrontFailed;
}
