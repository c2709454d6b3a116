/* Feeds arbitrary text to JsonLookup, the earlier build's reader of the
 * scanner service's device file: a load, then lookups of the device
 * file's keys and of key paths taken from the input, the two writers and a
 * deletion. Nothing may read past the text or recurse without bound.
 * Byte 0: the length of a key path taken from the end of the input; the
 * rest before it is the JSON text. */
#include <cstddef>
#include <cstdint>
#include <string>

#include "JsonLookup.h"

using ovrdrv::JsonLookup;

namespace {

void Quiet(const char*, bool, void*) {}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    size_t keyLength = data[0];
    if (keyLength > size - 1) keyLength = size - 1;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1 - keyLength);
    const std::string key(reinterpret_cast<const char*>(data + size - keyLength), keyLength);
    JsonLookup json;
    json.SetMessageWriter(&Quiet, nullptr);
    int64_t error = 0;
    if (!json.Load(text, &error)) return 0;
    for (const char* k : {"VendorName", "ProductName", "SerialNo", "VID", "PID", "IpAddr", "ScSiPort", "DeviceType"})
        json.GetJson(k);
    std::string value;
    int32_t type = 0;
    json.GetCheck(key, &value, &type, true);
    json.GetType(key);
    json.Dump();
    json.GetXml("Dev");
    json.DeleteKey(key, true);
    json.Dump();
    json.GetXml("");
    return 0;
}
