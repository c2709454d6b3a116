/* The driver's flat interface run under the USB bridge: one line per step,
 * "<step> <result> <short status> <long code> [values]", values in hex
 * where they are bytes.
 *
 *   ovrlld_api_client OUT_FILE STEP... (the frame: ClientSteps.h)
 *   init | scanner | term | reset   InitializeDriver / InitializeScanner / TerminateDriver / ResetScanner
 *   select NAME|-                   SelectDevice ("-" the empty name)
 *   ability | abilityex             Model FirmwareVersion / ModelName PortType PortAddress
 *   unitability UNIT                GetLogicalScannerAbility: Model FirmwareVersion
 *   unitabilityex UNIT              GetLogicalScannerAbilityEx: ModelName UltraSonicSensorCount ButtonNumber
 *   last                            GetLastStatusCode: "last 1 s l value"
 *   list MODE | name SIZE           GetDeviceList names / GetOperatingDeviceName
 *   nvm | nvmwrite PAD              ReadNVMData (SN PowerSavingTime PadScanCount) / write PadScanCount
 *   nvmset TAG HEX | nvmtest        SetNVRAMValue / TestNVM
 *   nvminit SN | nvmcheck SN        InitializeNVM / CheckNVMData with that serial number
 *   edge METHOD                     SendEdgeData with the values 1 to 6
 *   quellread | quellwrite          ReadQuellNVMData (HEX) / WriteQuellNVMData of a zero record
 *   lampon | lampoff | lampdim | light | flatbed
 *   savetime N | powersave N | offtime N | date | calexist | docal | resetcal
 *   scantest | scantestdata LEN     ScanToTestCommand / ReadScanToTestData
 *   learnsend HEX | learnread LEN
 *   button | push | led N | readled
 *   rawcontrol HEX | controlraw HEX | shading ARG | rawread LEN
 *   flashinfo | flashread LEN | flashwrite QUAL LEN (LEN bytes of Pattern) | erase | sonic LEN
 *   profileinit | profileinfo | profileread LEN | profilewrite HEX
 *   netwrite TYPE HEX | netread TYPE LEN
 *   empty NAME                      one of the exports that do nothing, with its buffers
 *   gread TAG TYPE COUNT | gsend TAG TYPE HEX | gop OP */
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "ClientSteps.h"
#include "OvrLLD.h"

using namespace ovrlld_test;

namespace {

std::string Result(uint32_t ret) {
    uint8_t shortStatus = 0;
    uint32_t longCode = 0;
    GetScannerStatus(nullptr, nullptr, nullptr, &shortStatus);
    GetScannerStatusEx(nullptr, nullptr, nullptr, &longCode);
    return std::to_string(ret) + " " + std::to_string(shortStatus) + " " + std::to_string(longCode);
}

/* The result with the bytes the call left in a buffer. */
std::string Result(uint32_t ret, const std::vector<uint8_t>& data) {
    return Result(ret) + " " + Field(data.data(), data.size());
}

/* A buffer of n bytes that shows which bytes the call wrote. */
std::vector<uint8_t> Marked(size_t n) { return std::vector<uint8_t>(n, 0xEE); }

using Step = std::function<std::string(StepArgs&)>;

/* A step that reads LEN bytes with an export of (buffer, size). */
Step ReadStep(uint32_t (*read)(uint8_t*, uint32_t)) {
    return [read](StepArgs& a) {
        std::vector<uint8_t> data = Marked(a.Num());
        const uint32_t ret = read(data.data(), uint32_t(data.size()));
        return Result(ret, data);
    };
}

/* A step that hands a buffer of a fixed size to an export of (buffer). */
Step BufferStep(size_t size, uint32_t (*call)(uint8_t*)) {
    return [size, call](StepArgs&) {
        std::vector<uint8_t> data = Marked(size);
        const uint32_t ret = call(data.data());
        return Result(ret, data);
    };
}

/* A step that sends HEX with an export of (buffer, size). */
Step SendStep(uint32_t (*send)(uint8_t*, uint32_t)) {
    return [send](StepArgs& a) {
        std::vector<uint8_t> data = a.Data();
        return Result(send(data.data(), uint32_t(data.size())));
    };
}

/* An initialisation record with the serial number; it lives until the next call. */
NVMINITDATA* InitRecord(const std::string& serial) {
    static NVMINITDATA init;
    std::memset(&init, 0, sizeof init);
    init.Size = sizeof init;
    std::strncpy(init.SN, serial.c_str(), sizeof init.SN);
    return &init;
}

/* The exports that do nothing in this device family. */
std::string EmptyExport(const std::string& name) {
    static const std::map<std::string, uint32_t (*)()> kPlain = {
        {"CheckPushButton", CheckPushButton},       {"ResetPushButton", ResetPushButton},
        {"GetRawDataInfo", GetRawDataInfo},         {"ReadCaliFormat", ReadCaliFormat},
        {"ReadPRNURaw", ReadPRNURaw},               {"DetectFirmwareStatus", DetectFirmwareStatus},
        {"DownLoadFirmware", DownLoadFirmware},     {"ReadAsicRegister", ReadAsicRegister},
        {"SendAsicRegister", SendAsicRegister},     {"WriteAsicRegister", WriteAsicRegister},
        {"DoPaperFeed", DoPaperFeed},               {"LeadingSideEdge", LeadingSideEdge},
        {"SetConvolution", SetConvolution},         {"SetLCD_String", SetLCD_String},
        {"SaveFirmDebug", SaveFirmDebug},           {"SendOpticalUnitControl", SendOpticalUnitControl},
        {"FlatbedTransLightSwitch", FlatbedTransLightSwitch},
    };
    if (name == "DetectOtherAccessories") {
        std::vector<uint8_t> buffer = Marked(6);
        const uint32_t ret = DetectOtherAccessories(buffer.data(), 4);
        return Result(ret, buffer);
    }
    if (name == "GetLCD_String") {
        std::vector<uint8_t> bytes = Marked(2);
        const uint32_t ret = GetLCD_String(&bytes[0], &bytes[1]);
        return Result(ret, bytes);
    }
    const auto found = kPlain.find(name);
    return found == kPlain.end() ? "unknown" : Result(found->second());
}

const std::map<std::string, Step>& Steps() {
    static const std::map<std::string, Step> steps = {
        {"init", [](StepArgs&) { return Result(InitializeDriver()); }},
        {"scanner", [](StepArgs&) { return Result(InitializeScanner()); }},
        {"term", [](StepArgs&) { return Result(TerminateDriver()); }},
        {"reset", [](StepArgs&) { return Result(ResetScanner(nullptr)); }},
        {"select",
         [](StepArgs& a) {
             const std::string name = a.Word();
             return Result(SelectDevice(name == "-" ? "" : name.c_str()));
         }},
        {"ability",
         [](StepArgs&) {
             SCANNERABILITY s;
             const uint32_t ret = GetScannerAbility(&s);
             return Result(ret) + " " + Text(s.Model, 8) + " " + Text(s.FirmwareVersion, 4);
         }},
        {"abilityex",
         [](StepArgs&) {
             SCANNERABILITYEX s;
             const uint32_t ret = GetScannerAbilityEx(&s);
             return Result(ret) + " " + Text(s.ModelName, 20) + " " + Text(s.PortType, 12) + " " +
                    Text(s.PortAddress, 8);
         }},
        {"unitability",
         [](StepArgs& a) {
             SCANNERABILITY s;
             const uint32_t ret = GetLogicalScannerAbility(&s, uint8_t(a.Num()));
             return Result(ret) + " " + Text(s.Model, 8) + " " + Text(s.FirmwareVersion, 4);
         }},
        {"unitabilityex",
         [](StepArgs& a) {
             SCANNERABILITYEX s;
             const uint32_t ret = GetLogicalScannerAbilityEx(&s, uint8_t(a.Num()));
             return Result(ret) + " " + Text(s.ModelName, 20) + " " + std::to_string(s.UltraSonicSensorCount) + " " +
                    std::to_string(s.ButtonNumber);
         }},
        {"last",
         [](StepArgs&) {
             int64_t value = 12345;
             const uint32_t ret = GetLastStatusCode(nullptr, &value);
             return Result(ret) + " " + std::to_string(value);
         }},
        {"list",
         [](StepArgs& a) {
             ovrlld::DeviceInformation* list = nullptr;
             uint32_t count = 99;
             const uint32_t ret = GetDeviceList(&list, &count, uint32_t(a.Num()));
             std::string names;
             for (uint32_t k = 0; k < count; ++k) names += " " + Text(list[k].szDeviceName, 256);
             DestroyDeviceList(list);
             return Result(ret) + " " + std::to_string(count) + names;
         }},
        {"name",
         [](StepArgs& a) {
             char buffer[300];
             std::memset(buffer, 'x', sizeof buffer);
             const uint32_t ret = GetOperatingDeviceName(buffer, uint32_t(a.Num()));
             return Result(ret) + " " + Text(buffer, sizeof buffer);
         }},
        {"nvm",
         [](StepArgs&) {
             NVMDATA n;
             const uint32_t ret = ReadNVMData(&n);
             return Result(ret) + " " + Text(n.SN, 24) + " " + std::to_string(n.PowerSavingTime) + " " +
                    std::to_string(n.PadScanCount);
         }},
        {"nvmwrite",
         [](StepArgs& a) {
             NVMDATA n;
             uint32_t ret = ReadNVMData(&n);
             n.PadScanCount = uint32_t(a.Num());
             if (ret) ret = WriteNVMData(&n);
             return Result(ret);
         }},
        {"nvmset",
         [](StepArgs& a) {
             const uint16_t tag = uint16_t(a.Num());
             std::vector<uint8_t> data = a.Data();
             return Result(SetNVRAMValue(data.data(), uint32_t(data.size()), tag));
         }},
        {"nvmtest", [](StepArgs&) { return Result(TestNVM()); }},
        {"nvminit", [](StepArgs& a) { return Result(InitializeNVM(InitRecord(a.Word()))); }},
        {"nvmcheck", [](StepArgs& a) { return Result(CheckNVMData(InitRecord(a.Word()))); }},
        {"edge",
         [](StepArgs& a) {
             EDGEDATA edge = {1, 2, 3, 4, 5, 6};
             return Result(SendEdgeData(&edge, uint8_t(a.Num())));
         }},
        {"quellread", BufferStep(176, ReadQuellNVMData)},
        {"quellwrite",
         [](StepArgs&) {
             std::vector<uint8_t> record(176);
             return Result(WriteQuellNVMData(record.data()));
         }},
        {"lampon", [](StepArgs&) { return Result(LampOn()); }},
        {"lampoff", [](StepArgs&) { return Result(LampOff()); }},
        {"lampdim", [](StepArgs&) { return Result(LampDim()); }},
        {"light", BufferStep(1, GetLightStatus)},
        {"savetime", [](StepArgs& a) { return Result(SetPowerSavingTime(uint16_t(a.Num()))); }},
        {"powersave", [](StepArgs& a) { return Result(SetPowerSaveTime(uint16_t(a.Num()))); }},
        {"offtime", [](StepArgs& a) { return Result(SendPowerOffTime(uint16_t(a.Num()))); }},
        {"date", [](StepArgs&) { return Result(SendDateTime()); }},
        {"scantest", BufferStep(36, ScanToTestCommand)},
        {"scantestdata", ReadStep([](uint8_t* data, uint32_t size) { return ReadScanToTestData(size, data); })},
        {"calexist", BufferStep(1, IsCalibrationDataFileExist)},
        {"docal", [](StepArgs&) { return Result(DoCalibrationData()); }},
        {"resetcal",
         [](StepArgs&) {
             uint16_t word = 0;
             const uint32_t ret = ResetCalibrationData(&word);
             return Result(ret) + " " + std::to_string(word);
         }},
        {"learnsend", SendStep([](uint8_t* data, uint32_t size) { return SendLearningStatus(size, data); })},
        {"learnread", ReadStep([](uint8_t* data, uint32_t size) { return ReadLearningStatus(size, data); })},
        {"button",
         [](StepArgs&) {
             BUTTONINFO b;
             std::memset(&b, 0xEE, sizeof b);
             const uint32_t ret = InitialButton(&b);
             return Result(ret) + " " + Field(&b, sizeof b);
         }},
        {"push",
         [](StepArgs&) {
             READBUTTONINDEX b;
             std::memset(&b, 0xEE, sizeof b);
             const uint32_t ret = ReadPushButton(&b);
             return Result(ret) + " " + Field(&b, sizeof b);
         }},
        {"led", [](StepArgs& a) { return Result(SetLEDNumber(uint8_t(a.Num()))); }},
        {"readled",
         [](StepArgs&) {
             uint8_t led = 0xEE;
             const uint32_t ret = ReadLEDNumber(&led);
             return Result(ret) + " " + std::to_string(led);
         }},
        {"rawcontrol",
         [](StepArgs& a) {
             std::vector<uint8_t> control = a.Data();
             control.resize(32);
             return Result(SendRawDataControl(control.data()));
         }},
        {"controlraw",
         [](StepArgs& a) {
             std::vector<uint8_t> control = a.Data();
             control.resize(16);
             std::vector<uint8_t> format = Marked(32);
             const uint32_t ret = SendControlRawData(control.data(), format.data());
             return Result(ret, format);
         }},
        {"shading", [](StepArgs& a) { return Result(ShadingCalibration(std::strtol(a.Word().c_str(), nullptr, 0))); }},
        {"rawread", ReadStep(ReadRawData)},
        {"flashinfo",
         [](StepArgs&) {
             std::vector<uint8_t> info(40);
             const uint32_t ret = ReadFlashRAMInfo(info.data());
             return Result(ret, info);
         }},
        {"flashread", ReadStep(ReadFlashRAMData)},
        {"flashwrite",
         [](StepArgs& a) {
             const uint32_t qualifier = uint32_t(a.Num());
             std::vector<uint8_t> data = Pattern(a.Num());
             return Result(WriteFlashRAMData(data.data(), uint32_t(data.size()), qualifier));
         }},
        {"erase", [](StepArgs&) { return Result(EraseIRBaseValue()); }},
        {"sonic", ReadStep(ReadUltraSonicRawData)},
        {"profileinit", [](StepArgs&) { return Result(InitializeScanProfileList()); }},
        {"profileinfo",
         [](StepArgs&) {
             uint32_t info[3] = {1, 2, 3};
             const uint32_t ret = ReadScanProfileListInfo(info);
             return Result(ret) + " " + std::to_string(info[0]) + " " + std::to_string(info[1]) + " " +
                    std::to_string(info[2]);
         }},
        {"profileread", ReadStep(ReadScanProfileList)},
        {"profilewrite", SendStep(WriteScanProfileList)},
        {"netwrite",
         [](StepArgs& a) {
             const uint16_t type = uint16_t(a.Num());
             std::vector<uint8_t> data = a.Data();
             const uint32_t ret = WriteNetworkValue(type, uint32_t(data.size()), data.data());
             return Result(ret, data);
         }},
        {"netread",
         [](StepArgs& a) {
             const uint16_t type = uint16_t(a.Num());
             std::vector<uint8_t> data(a.Num());
             const uint32_t ret = ReadNetworkValue(type, uint32_t(data.size()), data.data());
             return Result(ret, data);
         }},
        {"empty",
         [](StepArgs& a) {
             const std::string name = a.Word();
             return name + " " + EmptyExport(name);
         }},
        {"gread",
         [](StepArgs& a) {
             const uint16_t tag = uint16_t(a.Num());
             const uint32_t type = uint32_t(a.Num());
             const uint16_t count = uint16_t(a.Num());
             std::vector<uint8_t> data = Marked(size_t(count) * 8 + 8);
             const uint32_t ret = GeneralOperation(GENOP_READ, tag, type, count, data.data());
             return Result(ret, data);
         }},
        {"gsend",
         [](StepArgs& a) {
             const uint16_t tag = uint16_t(a.Num());
             const uint32_t type = uint32_t(a.Num());
             std::vector<uint8_t> data = a.Data();
             const uint32_t element = type == 3 ? 2 : type == 4 ? 4 : 1;
             return Result(GeneralOperation(GENOP_SEND, tag, type, uint16_t(data.size() / element), data.data()));
         }},
        {"gop",
         [](StepArgs& a) {
             uint8_t data[4] = {};
             return Result(GeneralOperation(uint8_t(a.Num()), 10, 2, 4, data));
         }},
    };
    return steps;
}

}  // namespace

int main(int argc, char** argv) {
    return RunSteps(argc, argv, [](const std::string& name, StepArgs& a, const StepOutput& out) {
        const auto step = Steps().find(name);
        if (step == Steps().end()) return kUnknownStep;
        out.Line(name + " " + step->second(a));
        return kNextStep;
    });
}
