/* The driver's flat interface run under the USB bridge: one line per step,
 * "<step> <result> <short status> <long code> [values]", values in hex
 * where they are bytes.
 *
 *   ovrlld_api_client OUT_FILE STEP...
 *   init | scanner | term           InitializeDriver / InitializeScanner / TerminateDriver
 *   select NAME|-                   SelectDevice ("-" the empty name)
 *   ability | abilityex             Model FirmwareVersion / ModelName PortType PortAddress
 *   last                            GetLastStatusCode: "last 1 s l value"
 *   list MODE | name SIZE           GetDeviceList names / GetOperatingDeviceName
 *   nvm | nvmwrite PAD              ReadNVMData (SN PowerSavingTime PadScanCount) / write PadScanCount
 *   lampon | lampoff | lampdim | light
 *   savetime N | offtime N | date | calexist | docal | resetcal
 *   learnsend HEX | learnread LEN
 *   button | push | led N | readled | profileinfo
 *   netwrite TYPE HEX | netread TYPE LEN
 *   gread TAG TYPE COUNT | gsend TAG TYPE HEX | gop OP */
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "OvrLLD.h"

namespace {

std::string Hex(const void* data, size_t n) {
    if (n == 0) return "-";
    const uint8_t* p = static_cast<const uint8_t*>(data);
    std::string s;
    char b[4];
    for (size_t i = 0; i < n; ++i) {
        std::snprintf(b, sizeof b, "%02X", p[i]);
        s += b;
    }
    return s;
}

std::vector<uint8_t> Bytes(const std::string& hex) {
    std::vector<uint8_t> v;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) v.push_back(uint8_t(std::strtoul(hex.substr(i, 2).c_str(), nullptr, 16)));
    return v;
}

std::string Text(const void* s, size_t n) {
    std::string t(static_cast<const char*>(s), strnlen(static_cast<const char*>(s), n));
    return t.empty() ? "-" : t;
}

unsigned long Num(const char* s) { return std::strtoul(s, nullptr, 0); }

std::string Result(const std::string& step, uint32_t ret) {
    uint8_t shortStatus = 0;
    uint32_t longCode = 0;
    GetScannerStatus(nullptr, nullptr, nullptr, &shortStatus);
    GetScannerStatusEx(nullptr, nullptr, nullptr, &longCode);
    return step + " " + std::to_string(ret) + " " + std::to_string(shortStatus) + " " + std::to_string(longCode);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    FILE* out = std::fopen(argv[1], "w");
    if (!out) return 2;
    auto line = [out](const std::string& text) {
        std::fprintf(out, "%s\n", text.c_str());
        std::fflush(out);
    };
    for (int i = 2; i < argc; ++i) {
        const std::string step = argv[i];
        auto arg = [&](int k) -> const char* { return i + k < argc ? argv[i + k] : ""; };
        if (step == "init") {
            line(Result(step, InitializeDriver()));
        } else if (step == "scanner") {
            line(Result(step, InitializeScanner()));
        } else if (step == "term") {
            line(Result(step, TerminateDriver()));
        } else if (step == "select") {
            line(Result(step, SelectDevice(std::strcmp(arg(1), "-") == 0 ? "" : arg(1))));
            i += 1;
        } else if (step == "ability") {
            SCANNERABILITY a;
            uint32_t ret = GetScannerAbility(&a);
            line(Result(step, ret) + " " + Text(a.Model, 8) + " " + Text(a.FirmwareVersion, 4));
        } else if (step == "abilityex") {
            SCANNERABILITYEX a;
            uint32_t ret = GetScannerAbilityEx(&a);
            line(Result(step, ret) + " " + Text(a.ModelName, 20) + " " + Text(a.PortType, 12) + " " +
                 Text(a.PortAddress, 8));
        } else if (step == "last") {
            int64_t value = 12345;
            uint32_t ret = GetLastStatusCode(nullptr, &value);
            line(Result(step, ret) + " " + std::to_string(value));
        } else if (step == "list") {
            ovrlld::DeviceInformation* list = nullptr;
            uint32_t count = 99;
            uint32_t ret = GetDeviceList(&list, &count, uint32_t(Num(arg(1))));
            std::string names;
            for (uint32_t k = 0; k < count; ++k) names += " " + Text(list[k].szDeviceName, 256);
            line(Result(step, ret) + " " + std::to_string(count) + names);
            DestroyDeviceList(list);
            i += 1;
        } else if (step == "name") {
            char buffer[300];
            std::memset(buffer, 'x', sizeof buffer);
            uint32_t ret = GetOperatingDeviceName(buffer, uint32_t(Num(arg(1))));
            line(Result(step, ret) + " " + Text(buffer, sizeof buffer));
            i += 1;
        } else if (step == "nvm") {
            NVMDATA n;
            uint32_t ret = ReadNVMData(&n);
            line(Result(step, ret) + " " + Text(n.SN, 24) + " " + std::to_string(n.PowerSavingTime) + " " +
                 std::to_string(n.PadScanCount));
        } else if (step == "nvmwrite") {
            NVMDATA n;
            uint32_t ret = ReadNVMData(&n);
            n.PadScanCount = uint32_t(Num(arg(1)));
            if (ret) ret = WriteNVMData(&n);
            line(Result(step, ret));
            i += 1;
        } else if (step == "lampon") {
            line(Result(step, LampOn()));
        } else if (step == "lampoff") {
            line(Result(step, LampOff()));
        } else if (step == "lampdim") {
            line(Result(step, LampDim()));
        } else if (step == "light") {
            uint8_t light = 0xEE;
            uint32_t ret = GetLightStatus(&light);
            line(Result(step, ret) + " " + Hex(&light, 1));
        } else if (step == "savetime") {
            line(Result(step, SetPowerSavingTime(uint16_t(Num(arg(1))))));
            i += 1;
        } else if (step == "offtime") {
            line(Result(step, SendPowerOffTime(uint16_t(Num(arg(1))))));
            i += 1;
        } else if (step == "date") {
            line(Result(step, SendDateTime()));
        } else if (step == "calexist") {
            uint8_t exists = 0xEE;
            uint32_t ret = IsCalibrationDataFileExist(&exists);
            line(Result(step, ret) + " " + Hex(&exists, 1));
        } else if (step == "docal") {
            line(Result(step, DoCalibrationData()));
        } else if (step == "resetcal") {
            uint16_t word = 0;
            uint32_t ret = ResetCalibrationData(&word);
            line(Result(step, ret) + " " + std::to_string(word));
        } else if (step == "learnsend") {
            std::vector<uint8_t> data = Bytes(arg(1));
            line(Result(step, SendLearningStatus(uint32_t(data.size()), data.data())));
            i += 1;
        } else if (step == "learnread") {
            std::vector<uint8_t> data(Num(arg(1)));
            uint32_t ret = ReadLearningStatus(uint32_t(data.size()), data.data());
            line(Result(step, ret) + " " + Hex(data.data(), data.size()));
            i += 1;
        } else if (step == "button") {
            BUTTONINFO b;
            std::memset(&b, 0xEE, sizeof b);
            uint32_t ret = InitialButton(&b);
            line(Result(step, ret) + " " + Hex(&b, sizeof b));
        } else if (step == "push") {
            READBUTTONINDEX b;
            std::memset(&b, 0xEE, sizeof b);
            uint32_t ret = ReadPushButton(&b);
            line(Result(step, ret) + " " + Hex(&b, sizeof b));
        } else if (step == "led") {
            line(Result(step, SetLEDNumber(uint8_t(Num(arg(1))))));
            i += 1;
        } else if (step == "readled") {
            uint8_t led = 0xEE;
            uint32_t ret = ReadLEDNumber(&led);
            line(Result(step, ret) + " " + std::to_string(led));
        } else if (step == "profileinfo") {
            uint32_t info[3] = {1, 2, 3};
            uint32_t ret = ReadScanProfileListInfo(info);
            line(Result(step, ret) + " " + std::to_string(info[0]) + " " + std::to_string(info[1]) + " " +
                 std::to_string(info[2]));
        } else if (step == "netwrite") {
            std::vector<uint8_t> data = Bytes(arg(2));
            uint32_t ret = WriteNetworkValue(uint16_t(Num(arg(1))), uint32_t(data.size()), data.data());
            line(Result(step, ret) + " " + Hex(data.data(), data.size()));
            i += 2;
        } else if (step == "netread") {
            std::vector<uint8_t> data(Num(arg(2)));
            uint32_t ret = ReadNetworkValue(uint16_t(Num(arg(1))), uint32_t(data.size()), data.data());
            line(Result(step, ret) + " " + Hex(data.data(), data.size()));
            i += 2;
        } else if (step == "gread") {
            const uint16_t count = uint16_t(Num(arg(3)));
            std::vector<uint8_t> data(size_t(count) * 8 + 8, 0xEE);
            uint32_t ret = GeneralOperation(GENOP_READ, uint16_t(Num(arg(1))), uint32_t(Num(arg(2))), count, data.data());
            line(Result(step, ret) + " " + Hex(data.data(), data.size()));
            i += 3;
        } else if (step == "gsend") {
            std::vector<uint8_t> data = Bytes(arg(3));
            const uint32_t type = uint32_t(Num(arg(2)));
            const uint32_t element = type == 3 ? 2 : type == 4 ? 4 : 1;
            uint32_t ret = GeneralOperation(GENOP_SEND, uint16_t(Num(arg(1))), type,
                                            uint16_t(data.size() / element), data.data());
            line(Result(step, ret));
            i += 3;
        } else if (step == "gop") {
            uint8_t data[4] = {};
            line(Result(step, GeneralOperation(uint8_t(Num(arg(1))), 10, 2, 4, data)));
            i += 1;
        } else {
            line(step + " unknown");
            return 2;
        }
    }
    line("end");
    std::fclose(out);
    return 0;
}
