/* The exports of the frame, end to end: driver start and stop, the device
 * list, open and close, the memory registry, ability and status, scan
 * parameter records and their checks, NVM, general operations, buttons, raw
 * data and shading, the calibration countdown, the imprinter and image
 * sending, over the direct network link and the companion service; the
 * bytes each export sends are checked on the network link, whose scanner
 * runs in-process. */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "CImprinter.h"
#include "CLLDMemoryManager.h"
#include "CScanner.h"
#include "ExportSession.h"

using namespace ovrdrv;
using namespace ovrdrv_test;
using vexo_emu::gen2::LogEntry;

namespace {

// Drives the Ovr exports against an emulated scanner and checks their return codes, the driver's
// own state and the commands sent. A case builds a Session, which starts the driver and opens the
// device, or a Served where it makes those calls itself. State is read through the session's item,
// and traffic by taking a mark in the scanner's log and looking at the entries after it. The log
// is empty over the companion service, so the byte checks run on the network link. HOME, the
// transport table and the driver's manager are process-wide, so one session must end before the
// next begins.
class Exports : public ::testing::TestWithParam<Link> {};

// Builds a version 200 record for a page of 2550 by 3300 units at 300 per inch, scaled to the
// wanted resolution. Letter(300, 2, 8) gives 2550 pixels, 3300 lines and 2550 bytes a line; 24
// bits give 7650 bytes. The divisions are integer ones. Mode and bits are taken as given and not
// checked against each other, so a case can make a record to be refused.
SCANPARAMETER_VER200 Letter(uint16_t dpi, uint32_t mode, uint8_t bits, uint16_t method = 1) {
    SCANPARAMETER_VER200 p = {};
    p.Version = 200;
    p.Size = sizeof p;
    p.BaseRes = 300;
    p.Width = 2550;
    p.Length = 3300;
    p.XRes = p.YRes = dpi;
    p.PixelNum = dpi * 2550u / 300;
    p.LineNum = dpi * 3300u / 300;
    p.BytesPerLine = p.PixelNum * bits / 8;
    p.ScanMode = mode;
    p.BitsPerPixel = bits;
    p.ScanMethod = method;
    p.JobPages = 1;
    return p;
}

// Gives the first entry whose block starts with op and carries code in bytes 3 and 4, or null. The
// pointer leads into the caller's vector, so that vector must be a named one that outlives it, not
// a temporary from Since. The callers are the network cases, which the service build leaves out,
// hence the unused mark.
[[maybe_unused]] const LogEntry* Find(const std::vector<LogEntry>& log, uint8_t op, uint16_t code) {
    for (const LogEntry& e : log)
        if (e.block[0] == op && Code(e) == code) return &e;
    return nullptr;
}

}  // namespace

/* The companion-service cases run from a test program of their own, which
 * holds the machine-wide lock of the service. */
#ifdef OVRDRV_SERVICE_TESTS
INSTANTIATE_TEST_SUITE_P(Links, Exports, ::testing::Values(Link::Service), LinkName);
#else
INSTANTIATE_TEST_SUITE_P(Links, Exports, ::testing::Values(Link::Net), LinkName);
#endif

// Makes each call by hand instead of through Session, so that the return code of the stop and the
// calls after it can be checked as well.
TEST_P(Exports, StartListOpenCloseStop) {
    Served served(GetParam(), vexo_emu::gen2::SentrelD110());
    // The listing, the start and the open go through this table, so it is set before the first
    // export is called and put back at the end for the cases that follow.
    pTransportTable = TransportTable(GetParam());
    ASSERT_EQ(OvrInitializeDriver(kApp), 0);
    DEVLIST* list = nullptr;
    long count = -1;
    ASSERT_EQ(OvrGetDeviceList(kApp, &list, &count), 0);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(list->Version, 200);
    const DEVLISTNODE* node = list->pFirstNode;
    ASSERT_NE(node, nullptr);
    EXPECT_STREQ(node->Interface, "virtual");
    EXPECT_STREQ(node->DeviceName, "virtual:0x0638:0x2D2B:D110EMU0001");
    EXPECT_STREQ(node->VendorName, "VEXO");
    EXPECT_STREQ(node->ModelName, "Sentrel D110");
    EXPECT_STREQ(node->SerialNumber, "D110EMU0001");
    EXPECT_EQ(node->VID, 0x0638u);
    EXPECT_EQ(node->PID, 0x2D2Bu);
    EXPECT_EQ(node->Next, nullptr);
    EXPECT_EQ(OvrMemFree(kApp, list), 0);
    int handle = 0;
    // The name is the listed one with its letter case changed, in the interface part, the hex
    // digits and the serial number: the match ignores case.
    ASSERT_EQ(OvrInitializeDevice(kApp, "VIRTUAL:0x0638:0x2d2b:d110emu0001", &handle), 0);
    EXPECT_EQ(handle, 1);
    EXPECT_EQ(OvrDeviceStatus(kApp, &handle), 0);
    EXPECT_EQ(OvrIOLock(kApp, &handle), 0);
    EXPECT_EQ(OvrIOUnlock(kApp, &handle), 0);
    EXPECT_EQ(OvrTerminateDevice(kApp, &handle), 0);
    EXPECT_EQ(OvrTerminateDriver(kApp), 0);
    /* A stopped driver: the device exports find no handle. */
    EXPECT_EQ(OvrDeviceStatus(kApp, &handle), -2019);
    // Stopping a driver that is already stopped is answered with 0 too.
    EXPECT_EQ(OvrTerminateDriver(kApp), 0);
    pTransportTable = IoObjects;
    const std::string log = served.DriverLogText();
    // The start is logged under the name OvrInitializeDriverEx, although the case calls
    // OvrInitializeDriver.
    EXPECT_NE(log.find("=> OvrInitializeDriverEx"), std::string::npos);
    EXPECT_NE(log.find("<= OvrTerminateDriver ret=0"), std::string::npos);
}

// -2019 answers whatever leads to no device: a handle number that was not given out, a null handle
// pointer, or a target name that no listed scanner has. A null place for the new handle is a bad
// parameter instead, -2005.
TEST_P(Exports, UnknownHandlesAndTargets) {
    Session s(GetParam());
    ASSERT_EQ(s.started, 0);
    ASSERT_EQ(s.opened, 0);
    int other = 5, none = 0;
    EXPECT_EQ(OvrDeviceStatus(kApp, &other), -2019);
    EXPECT_EQ(OvrDeviceStatus(kApp, nullptr), -2019);
    EXPECT_EQ(OvrInitializeDevice(kApp, "usb:0x0001:0x0002", &none), -2019);
    EXPECT_EQ(OvrInitializeDevice(kApp, nullptr, nullptr), -2005);
}

TEST_P(Exports, TheListBeforeTheStartIsGivenBackAfterIt) {
    Served served(GetParam(), vexo_emu::gen2::SentrelD110());
    pTransportTable = TransportTable(GetParam());
    DEVLIST* list = nullptr;
    long count = 0;
    ASSERT_EQ(OvrGetDeviceList(kApp, &list, &count), 0);
    EXPECT_EQ(count, 1);
    ASSERT_EQ(OvrInitializeDriver(kApp), 0);
    // The start has to keep the registry entry made by the earlier listing. If it began with an
    // empty registry, the caller could no longer give the list back.
    ASSERT_TRUE(pMemManager->Holds(list));
    EXPECT_EQ(OvrMemFree(kApp, list), 0);
    EXPECT_FALSE(pMemManager->Holds(list));
    EXPECT_EQ(OvrMemFree(kApp, nullptr), 0);
    // The address of a local variable is not in the registry. The call still answers 0, so a 0
    // from OvrMemFree does not prove that something was freed; Holds is what shows it.
    EXPECT_EQ(OvrMemFree(kApp, &count), 0);
    OvrTerminateDriver(kApp);
    pTransportTable = IoObjects;
}

TEST_P(Exports, Ability) {
    Session s(GetParam());
    ASSERT_EQ(s.opened, 0);
    // A null pointer makes the driver allocate the record. The second call below passes the filled
    // pointer, and the driver then reuses that record.
    DEVICEABILITY_VER200* a = nullptr;
    ASSERT_EQ(OvrGetDeviceAbility(kApp, &s.handle, &a), 0);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(+a->Version, 200);
    EXPECT_EQ(+a->Size, sizeof *a);
    EXPECT_STREQ(a->pVendorName, "VEXO");
    EXPECT_STREQ(a->pModelName, "Sentrel D110");
    EXPECT_STREQ(a->pFWVersion, "1.00");
    EXPECT_STREQ(a->pPortType, "virtual");
    EXPECT_EQ(+a->BaseRes, 300);
    EXPECT_EQ(+a->ADFMaxWidth, 2550u);
    EXPECT_EQ(+a->ADFMaxLength, 4200u);
    /* Feature 65: the JPEG capability bits 0x1000 and 0x10000 are cleared. */
    EXPECT_EQ(+a->ImageType, 0x000897u);
    EXPECT_EQ(+a->OpticalRes, 600);
    EXPECT_EQ(+a->HalftoneNum, 2);
    EXPECT_EQ(+a->HalftoneIndex[0], 1);
    EXPECT_EQ(+a->HalftoneIndex[1], 2);
    EXPECT_EQ(+a->ErrorDiffusionNum, 1);
    EXPECT_EQ(+a->DiffusionIndex[0], 3);
    /* Feature 28: fixed pixel boundaries. The record is packed: its fields
     * are compared as values (unary +). */
    EXPECT_EQ(+a->LineartPixelBound, 8);
    EXPECT_EQ(+a->GrayPixelBound, 1);
    EXPECT_EQ(+a->Gray4bitsPixelBound, 2);
    EXPECT_EQ(+a->ButtonFunctionNumber, 5);
    EXPECT_EQ(+a->UltraSonicSensorCount, 1);
    EXPECT_EQ(+a->MinimumRes, 75);
    EXPECT_EQ(+a->FrontADFBackground_R, 230);
    EXPECT_EQ(+a->RearADFBackground_B, 225);
    EXPECT_EQ(+a->SlaveOpticalRes, 600);
    EXPECT_EQ(+a->ShowSelectionsLCD, 0x8001);
    EXPECT_EQ(+a->LongPageLengthIndex, 2);
    /* A record handed back is refilled with new strings. */
    char* vendor = a->pVendorName;
    ASSERT_EQ(OvrGetDeviceAbility(kApp, &s.handle, &a), 0);
    EXPECT_STREQ(a->pVendorName, "VEXO");
    // The old string must be gone from the registry, unless the allocator gave its address to the
    // new vendor string. Holds(vendor) alone would then be true without a leak, so the addresses
    // are compared as well.
    EXPECT_FALSE(pMemManager->Holds(vendor) && vendor != a->pVendorName);
    // The five strings are registry blocks of their own. They go back before the record, because
    // their pointers are read out of it.
    for (char* p : {a->pVendorName, a->pModelName, a->pFWVersion, a->pPortType, a->pPortAddress})
        EXPECT_EQ(OvrMemFree(kApp, p), 0);
    EXPECT_EQ(OvrMemFree(kApp, a), 0);
    EXPECT_EQ(OvrGetDeviceAbility(kApp, &s.handle, nullptr), -2005);
}

// A second open without a name gives the handle of the device that is already open. The handles
// are checked here on either link; what goes over the wire is checked by
// ReopenSendsTheResetGeneralOperation.
TEST_P(Exports, ReopeningSendsTheResetOnly) {
    Session s(GetParam());
    ASSERT_EQ(s.opened, 0);
    int again = 0;
    EXPECT_EQ(OvrInitializeDevice(kApp, nullptr, &again), 0);
    EXPECT_EQ(again, s.handle);
}

TEST_P(Exports, ScanParameterRecords) {
    Session s(GetParam());
    ASSERT_EQ(s.opened, 0);
    SCANPARAMETER_VER200 good = Letter(300, 2, 8);
    ASSERT_EQ(OvrSetParameter(kApp, &s.handle, &good), 0);
    SCANPARAMETER_UNION stored = {};
    // Reads the driver's stored copy, so the checks below see what each call left behind and not
    // just its return code.
    s.item()->pScanner->GetAPScanParameter(&stored);
    EXPECT_EQ(+stored.v200.XRes, 300);
    /* A refused record is stored before its check: it stays the application
     * parameter until the next accepted one. A record of another version is
     * not stored. */
    SCANPARAMETER_VER200 bad = Letter(300, 5, 24);
    bad.ScanMode = 0x55;
    EXPECT_EQ(OvrSetParameter(kApp, &s.handle, &bad), -2005);
    s.item()->pScanner->GetAPScanParameter(&stored);
    EXPECT_EQ(+stored.v200.ScanMode, 0x55u);
    EXPECT_EQ(std::memcmp(&stored.v200, &bad, sizeof bad), 0);
    SCANPARAMETER_VER200 other = good;
    other.Version = 100;
    EXPECT_EQ(OvrSetParameter(kApp, &s.handle, &other), -2005);
    s.item()->pScanner->GetAPScanParameter(&stored);
    EXPECT_EQ(std::memcmp(&stored.v200, &bad, sizeof bad), 0);
    // A refusal leaves nothing that blocks the next call: the good record is accepted again and
    // replaces the refused one byte for byte.
    ASSERT_EQ(OvrSetParameter(kApp, &s.handle, &good), 0);
    s.item()->pScanner->GetAPScanParameter(&stored);
    EXPECT_EQ(std::memcmp(&stored.v200, &good, sizeof good), 0);
    EXPECT_EQ(OvrSetParameter(kApp, &s.handle, nullptr), -2005);
}

/* Ultraviolet with infrared is stored as infrared with ultraviolet and
 * checked as that: a device with both channels takes it in that form, a
 * device without them refuses it for the pair of channels. */
TEST_P(Exports, UltravioletWithInfraredIsStoredAsInfraredWithUltraviolet) {
    // Each round has its own session, which ends before the next one starts. The log lies in that
    // session's folder, so messages of the first round cannot satisfy the checks of the second.
    for (const bool channels : {true, false}) {
        SCOPED_TRACE(channels);
        vexo_emu::gen2::Profile profile = vexo_emu::gen2::SentrelD110();
        if (channels) profile.inquiry[56] |= 0x30;  // channel word bits 0x1000 and 0x2000
        Session s(GetParam(), profile);
        ASSERT_EQ(s.opened, 0);
        SCANPARAMETER_VER200 gray = Letter(300, 2, 8);
        // A plain gray record passes on both devices, so the refusal below is due to the scan mode
        // and not to the page or the resolution.
        ASSERT_EQ(OvrSetParameter(kApp, &s.handle, &gray), 0);
        SCANPARAMETER_VER200 uvir = Letter(300, 0x08000007, 8);
        EXPECT_EQ(OvrSetParameter(kApp, &s.handle, &uvir), channels ? 0 : -2005);
        SCANPARAMETER_UNION stored = {};
        s.item()->pScanner->GetAPScanParameter(&stored);
        EXPECT_EQ(+stored.v200.ScanMode, 0x09000006u);  // stored before the check
        const std::string log = s.served.DriverLogText();
        EXPECT_NE(log.find(" Set UV+IR as IR+UV !!"), std::string::npos);
        // The message has to be there exactly when the record was refused: absent with the
        // channels, present without them. Comparing the two truth values covers both rounds in one
        // check.
        EXPECT_EQ(log.find("Check Scan Parameter error = Not support with IR+UV") != std::string::npos, !channels);
    }
}

TEST_P(Exports, NvmReadWholeAndTags) {
    Session s(GetParam());
    ASSERT_EQ(s.opened, 0);
    void* record = nullptr;
    ASSERT_EQ(OvrReadNVMData(kApp, &s.handle, &record, 0, nullptr), 0);
    const NVMDATA_VER200* n = static_cast<const NVMDATA_VER200*>(record);
    EXPECT_EQ(+n->Version, 200);
    // The serial number may fill its field without a terminating zero, so the length is bounded by
    // the field size.
    EXPECT_EQ(std::string(n->Data.SN, strnlen(n->Data.SN, sizeof n->Data.SN)), "D110EMU0001");
    EXPECT_EQ(OvrMemFree(kApp, record), 0);
    /* Tag 23 and beyond is unknown. */
    record = nullptr;
    EXPECT_EQ(OvrReadNVMData(kApp, &s.handle, &record, 23, nullptr), -2005);
    EXPECT_EQ(record, nullptr);
    EXPECT_EQ(OvrReadNVMData(kApp, &s.handle, nullptr, 1, nullptr), -2005);
    ASSERT_EQ(OvrReadNVMData(kApp, &s.handle, &record, 1, nullptr), 0);
    OvrMemFree(kApp, record);
}

TEST_P(Exports, NvmWriteTestAndInitialise) {
    Session s(GetParam());
    ASSERT_EQ(s.opened, 0);
    uint32_t zero = 0;
    // The write is accepted with either value of the last argument, while null data is refused
    // whatever the tag.
    EXPECT_EQ(OvrWriteNVMData(kApp, &s.handle, 4, 3, &zero, 1), 0);
    EXPECT_EQ(OvrWriteNVMData(kApp, &s.handle, 4, 3, &zero, 0), 0);
    EXPECT_EQ(OvrWriteNVMData(kApp, &s.handle, 4, 3, nullptr, 0), -2005);
    /* A whole record of the other version is refused without traffic. */
    NVMDATA_VER100 old = {};
    old.Version = 100;
    // Tag 0 stands for the whole record here, as in the read, so the data is judged by its Version
    // field.
    EXPECT_EQ(OvrWriteNVMData(kApp, &s.handle, 0, 0, &old, 1), -2005);
    EXPECT_EQ(OvrTestNVM(kApp, &s.handle), 0);
    NVMINITDATA_VER200 init = {};
    init.Version = 200;
    // Copies the nine letters without a terminator; the zeroed structure supplies the rest of the
    // field.
    std::memcpy(init.SN, "NEWSERIAL", 9);
    EXPECT_EQ(OvrInitializeNVM(kApp, &s.handle, &init), 0);
    void* record = nullptr;
    // Reading the record back shows that the new serial number reached the scanner's memory and
    // was not merely accepted.
    ASSERT_EQ(OvrReadNVMData(kApp, &s.handle, &record, 0, nullptr), 0);
    EXPECT_EQ(std::string(static_cast<NVMDATA_VER200*>(record)->Data.SN), "NEWSERIAL");
    OvrMemFree(kApp, record);
}

TEST_P(Exports, GeneralOperations) {
    Session s(GetParam());
    ASSERT_EQ(s.opened, 0);
    uint8_t table[64] = {};
    // Operation 1 reads. The 64 bytes have to equal the table that the driver holds in the item,
    // which a buffer left untouched would fail unless that table were all zero.
    EXPECT_EQ(OvrGeneralOperation(kApp, &s.handle, 1, 9, 2, 64, table), 0);
    EXPECT_EQ(std::memcmp(table, s.item()->JpegTables.bDQT_Y, 64), 0);
    uint16_t value = 0x1234;
    EXPECT_EQ(OvrGeneralOperation(kApp, &s.handle, 2, 0x400C, 3, 1, &value), 0);
    /* An unknown write tag sends nothing and succeeds. */
    EXPECT_EQ(OvrGeneralOperation(kApp, &s.handle, 2, 0x5000, 2, 4, &value), 0);
    /* An unknown operation fails with the item's last status, never 0. */
    EXPECT_LT(OvrGeneralOperation(kApp, &s.handle, 3, 9, 2, 64, table), 0);
    /* A size that does not fit the tag is refused. */
    EXPECT_EQ(OvrGeneralOperation(kApp, &s.handle, 2, 0x400C, 2, 1, &value), -2005);
}

TEST_P(Exports, ButtonsRawDataAndShading) {
    Session s(GetParam());
    ASSERT_EQ(s.opened, 0);
    READBUTTONINDEX_VER200* b = nullptr;
    ASSERT_EQ(OvrReadPushButton(kApp, &s.handle, &b), 0);
    EXPECT_EQ(+b->Size, 20);
    EXPECT_EQ(+b->PressState, 0);
    OvrMemFree(kApp, b);
    RAWDATACONTROL_VER200 control = {};
    control.Version = 200;
    control.Size = sizeof control;
    control.bImageMode = 2;
    control.bMode = 1;
    EXPECT_EQ(OvrSendRawDataControl(kApp, &s.handle, &control), 0);
    control.Version = 100;
    EXPECT_EQ(OvrSendRawDataControl(kApp, &s.handle, &control), -2005);
    EXPECT_EQ(OvrShadingCalibration(kApp, &s.handle, 1), 0);
    FLASHRAMINFO_VER200 info = {};
    ASSERT_EQ(OvrReadFlashRAMInfo(kApp, &s.handle, &info), 0);
    // The size follows the image mode last sent. Mode 2 gives one byte for each of the 5104 pixels
    // of the sensor line, and the read buffer below is sized to match.
    EXPECT_EQ(+info.dwFlashSize, 5104u);
    std::vector<uint8_t> raw(5104);
    EXPECT_EQ(OvrReadRawData(kApp, &s.handle, raw.data(), uint32_t(raw.size())), 0);
    // The emulator's data holds 10 at this offset, so a buffer still full of zeros would fail.
    EXPECT_EQ(raw[10], 10);
    // A read may ask for less than the full size, here 600 of the 5104 bytes.
    EXPECT_EQ(OvrReadFlashRAMData(kApp, &s.handle, raw.data(), 600), 0);
    std::vector<uint8_t> sonic(64);
    EXPECT_EQ(OvrReadUltraSonicRawData(kApp, &s.handle, sonic.data(), 64), 0);
}

TEST_P(Exports, CalibrationCountdown) {
    Session s(GetParam());
    ASSERT_EQ(s.opened, 0);
    DWORD count = 0;
    // The reset comes first, since it sets how many calibration steps the caller has to make.
    ASSERT_EQ(OvrResetCalibrationData(kApp, &s.handle, &count), 0);
    EXPECT_EQ(count, 3u);
    for (DWORD i = 0; i < count; ++i) {
        EXPECT_EQ(OvrDoCalibrationData(kApp, &s.handle), 0);
        // With a count of 3 the lock reads 1 after steps 0 and 1, and 0 after step 2. A caller
        // that stops early would leave it held.
        EXPECT_EQ(s.item()->blCalibrationLocked, i + 1 < count ? 1 : 0) << i;
    }
    EXPECT_EQ(OvrResetCalibrationData(kApp, &s.handle, nullptr), -2005);
}

TEST_P(Exports, Imprinter) {
    Session s(GetParam());
    ASSERT_EQ(s.opened, 0);
    IMPRINTERABILITY_VER200* a = nullptr;
    ASSERT_EQ(OvrGetImprinterAbility(kApp, &s.handle, &a), 0);
    EXPECT_EQ(+a->Version, 200);
    EXPECT_EQ(+a->dwInfo[0], 101u);  // the information record's word at byte 7
    OvrMemFree(kApp, a);
    Ovr_Imprinter_Parameter_VER1 off = {};
    // An all-zero record switches everything off, so the four data pointers may be null.
    EXPECT_EQ(OvrSetImprinterParameter(kApp, &s.handle, &off, nullptr, nullptr, nullptr, nullptr), 0);
    /* A page byte of form 2 with the date-time bit: date-time type 3
     * offers the form, type 4 does not, and printing is off after the
     * refusal. */
    Ovr_Imprinter_Parameter_VER1 pages = {};
    pages.EnableMultiPagesSetting = 1;
    // Tells how many page bytes the last argument points to; page is a single byte.
    pages.dwMultiPagesSettingSize = 1;
    pages.DateTimeType = 3;
    uint8_t page = 0x18;
    EXPECT_EQ(OvrSetImprinterParameter(kApp, &s.handle, &pages, nullptr, nullptr, nullptr, &page), 0);
    EXPECT_TRUE(s.item()->pImprinter->printing());
    pages.DateTimeType = 4;
    EXPECT_EQ(OvrSetImprinterParameter(kApp, &s.handle, &pages, nullptr, nullptr, nullptr, &page), -2005);
    // Printing was on after the accepted call, so this shows that a refusal switches it off and
    // does not keep the earlier setting.
    EXPECT_FALSE(s.item()->pImprinter->printing());
    /* A page byte with the image bit while no image is printed. */
    Ovr_Imprinter_Parameter_VER1 image = pages;
    // Date-time type 0 takes the date-time form out of play, and page loses that bit, so the image
    // bit is what gets refused.
    image.DateTimeType = 0;
    page = 0x01;
    EXPECT_EQ(OvrSetImprinterParameter(kApp, &s.handle, &image, nullptr, nullptr, nullptr, &page), -2005);
    EXPECT_EQ(OvrSetImprinterParameter(kApp, &s.handle, nullptr, nullptr, nullptr, nullptr, nullptr), -2005);
}

TEST_P(Exports, ImageSending) {
    Session s(GetParam());
    ASSERT_EQ(s.opened, 0);
    SENDIMAGEINFORMATION_VER200 info = {};
    info.Version = 200;
    info.Size = sizeof info;
    info.ImageMode = 0;
    info.ImageWidth = 1001;
    info.ImageHeight = 10;
    info.BitsPerPixel = 1;
    ASSERT_EQ(OvrSendImageInfo(kApp, &s.handle, &info), 0);
    const uint8_t* block = s.item()->bSendImageInfo;
    // The size is sent high byte first. Each row is cut to whole bytes before the rows are
    // counted: 1001 / 8 = 125, times 10 rows = 1250. Dividing the total pixels instead would give
    // 1251, and rounding each row up 1260.
    EXPECT_EQ(uint32_t(block[16] << 24 | block[17] << 16 | block[18] << 8 | block[19]), 1250u);
    info.ImageMode = -1;
    EXPECT_EQ(OvrSendImageInfo(kApp, &s.handle, &info), -2005);
    info.ImageMode = 6;
    EXPECT_EQ(OvrSendImageInfo(kApp, &s.handle, &info), -2005);
    uint8_t a[100], b[50];
    std::memset(a, 1, sizeof a);
    std::memset(b, 2, sizeof b);
    // Starts with an empty buffer; each later call appends to it. The calls add 100, 50 and 0
    // bytes, which makes 150.
    EXPECT_EQ(OvrStartSend(kApp, &s.handle), 0);
    EXPECT_EQ(OvrSendImageData(kApp, &s.handle, a, sizeof a), 0);
    EXPECT_EQ(OvrSendImageData(kApp, &s.handle, b, sizeof b), 0);
    EXPECT_EQ(OvrSendImageData(kApp, &s.handle, b, 0), 0);
    ASSERT_EQ(s.item()->dwSendImageDataSize, 150u);
    // Index 99 is the last byte of the first piece and 100 the first of the second, so the seam
    // shows order and position without a gap.
    EXPECT_EQ(s.item()->pSendImageData[99], 1);
    EXPECT_EQ(s.item()->pSendImageData[100], 2);
    EXPECT_EQ(OvrSendImageData(kApp, &s.handle, nullptr, 5), -2005);
    // A second start drops what was collected: the size goes from 150 back to 0.
    EXPECT_EQ(OvrStartSend(kApp, &s.handle), 0);
    EXPECT_EQ(s.item()->dwSendImageDataSize, 0u);
    EXPECT_EQ(OvrStopSend(kApp, &s.handle), 0);
}

TEST_P(Exports, JobExportsNeedAKnownDeviceAndStopWithoutAJobIsQuiet) {
    Session s(GetParam());
    ASSERT_EQ(s.opened, 0);
    int none = 9;
    EXPECT_EQ(OvrStartJob(kApp, &none), -2019);
    EXPECT_EQ(OvrStartScan(kApp, &none, nullptr, 0), -2019);
    EXPECT_EQ(OvrStopScan(kApp, &none, 0), -2019);
    EXPECT_EQ(OvrStopJob(kApp, &none), -2019);
    // A job is started but no scan, so the scan stop has nothing to end and still answers 0.
    EXPECT_EQ(OvrStartJob(kApp, &s.handle), 0);
    EXPECT_EQ(OvrStopScan(kApp, &s.handle, 0), 0);
    EXPECT_EQ(OvrStopJob(kApp, &s.handle), 0);
}

TEST_P(Exports, PassThroughIsRefused) {
    Session s(GetParam());
    ASSERT_EQ(s.opened, 0);
    uint8_t buffer[16] = {};
    USBBYPASSPACKET packet = {};
    packet.PipeType = 1;
    packet.u.Pipe.Direct = 1;
    packet.u.Pipe.dwDataSize = 16;
    // Pipe type 1 is refused with some negative code, which the case leaves open. Type 3 below is
    // answered with 0 for the same packet.
    EXPECT_LT(OvrUSBBypass(kApp, &s.handle, packet, buffer), 0);
    packet.PipeType = 3;
    EXPECT_EQ(OvrUSBBypass(kApp, &s.handle, packet, buffer), 0);
    SCSICOMMANDPACKET command = {};
    command.pCommand = buffer;
    command.bCommandSize = 12;
    EXPECT_LT(OvrSCSICommand(kApp, &s.handle, command), 0);
}

/* The bytes on the wire, on the network link. */
#ifndef OVRDRV_SERVICE_TESTS

TEST(ExportBytes, OpenReadsInquiryClockAndNvm) {
    Session s(Link::Net);
    ASSERT_EQ(s.opened, 0);
    // Mark 0 takes the log from the scanner's creation, so it covers the driver start and the open
    // together.
    const std::vector<LogEntry> log = s.Since(0);
    ASSERT_GE(log.size(), 3u);
    EXPECT_EQ(log[0].block[0], 0xE2);
    EXPECT_EQ(log[0].block[1], 0xEA);
    EXPECT_EQ(log[0].block[2], 0xA9);
    EXPECT_EQ(log[0].block[10], 5);
    // 0xAA is a send, whose bytes 3 and 4 name the kind of data. The clock packet is 32 bytes long
    // and says so itself: its byte 3 is 0x20.
    const LogEntry* clock = Find(log, 0xAA, 0x00A8);
    ASSERT_NE(clock, nullptr);
    EXPECT_EQ(clock->dataOut.size(), 32u);
    EXPECT_EQ(clock->dataOut[2], 1);
    EXPECT_EQ(clock->dataOut[3], 0x20);
    /* The gamma table of the 8-bit device: 2048 bytes. */
    EXPECT_EQ(s.item()->wGammaTableHalfSize, 1024);
}

TEST(ExportBytes, ReopenSendsTheResetGeneralOperation) {
    Session s(Link::Net);
    ASSERT_EQ(s.opened, 0);
    // Taken after the first open, so the inquiry found below cannot be the one from that open.
    const size_t mark = s.Mark();
    int again = 0;
    ASSERT_EQ(OvrInitializeDevice(kApp, nullptr, &again), 0);
    const std::vector<LogEntry> log = s.Since(mark);
    const LogEntry* reset = Find(log, 0xAA, 0x00FF);
    ASSERT_NE(reset, nullptr);
    // Byte 3 holds 12, the length of the whole packet with its four leading bytes.
    EXPECT_EQ(reset->dataOut, (vexo_emu::gen2::Bytes{0, 0, 1, 12, 0, 0, 0, 0, 0, 0, 0, 0}));
    /* The reset restarted the device: a new inquiry. */
    EXPECT_NE(Find(log, 0xE2, 0), nullptr);
}

TEST(ExportBytes, NvmTagWrite) {
    Session s(Link::Net);
    ASSERT_EQ(s.opened, 0);
    const size_t mark = s.Mark();
    uint32_t zero = 0;
    ASSERT_EQ(OvrWriteNVMData(kApp, &s.handle, 4, 3, &zero, 1), 0);
    const std::vector<LogEntry> log = s.Since(mark);
    const LogEntry* sent = Find(log, 0xAA, 0x0103);
    ASSERT_NE(sent, nullptr);
    // Byte 3 is 4 here, the size of the value alone, though the packet is 8 bytes long. The reset
    // packet counts its leading bytes in the same place.
    EXPECT_EQ(sent->dataOut, (vexo_emu::gen2::Bytes{0, 0, 1, 4, 0, 0, 0, 0}));
    /* A whole record of the other version: no traffic at all. */
    const size_t before = s.Mark();
    NVMDATA_VER100 old = {};
    old.Version = 100;
    EXPECT_EQ(OvrWriteNVMData(kApp, &s.handle, 0, 0, &old, 1), -2005);
    // An unchanged log length proves that the version is checked before anything is sent; the
    // return code alone would not.
    EXPECT_EQ(s.Mark(), before);
}

TEST(ExportBytes, NvmWholeWriteOfVersion2) {
    Session s(Link::Net);
    ASSERT_EQ(s.opened, 0);
    void* record = nullptr;
    // The record is read from the device so that the write gets a complete one of the right
    // version. The mark comes after the read, which keeps the read's commands out of the search.
    ASSERT_EQ(OvrReadNVMData(kApp, &s.handle, &record, 0, nullptr), 0);
    const size_t mark = s.Mark();
    ASSERT_EQ(OvrWriteNVMData(kApp, &s.handle, 0, 0, record, 1), 0);
    OvrMemFree(kApp, record);
    const std::vector<LogEntry> log = s.Since(mark);
    const LogEntry* sent = Find(log, 0xAA, 0x0085);
    ASSERT_NE(sent, nullptr);
    ASSERT_EQ(sent->dataOut.size(), 263u);
    EXPECT_EQ(sent->dataOut[5], 0x00);
    EXPECT_EQ(sent->dataOut[6], 0x14);
}

TEST(ExportBytes, GeneralOperationPacket) {
    Session s(Link::Net);
    ASSERT_EQ(s.opened, 0);
    const size_t mark = s.Mark();
    uint16_t value = 0x1234;
    ASSERT_EQ(OvrGeneralOperation(kApp, &s.handle, 2, 0x400C, 3, 1, &value), 0);
    const std::vector<LogEntry> log = s.Since(mark);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(Code(log[0]), 0x00E1);
    // The value travels high byte first, 0x12 and then 0x34, whatever the byte order of the host.
    // Byte 3 counts all six bytes.
    EXPECT_EQ(log[0].dataOut, (vexo_emu::gen2::Bytes{0, 0, 1, 6, 0x12, 0x34}));
    const size_t none = s.Mark();
    ASSERT_EQ(OvrGeneralOperation(kApp, &s.handle, 2, 0x5000, 2, 4, &value), 0);
    EXPECT_EQ(s.Mark(), none);
}

TEST(ExportBytes, ShadingAndFlashInformation) {
    Session s(Link::Net);
    ASSERT_EQ(s.opened, 0);
    RAWDATACONTROL_VER200 control = {};
    control.Version = 200;
    control.bImageMode = 0;
    ASSERT_EQ(OvrSendRawDataControl(kApp, &s.handle, &control), 0);
    const size_t mark = s.Mark();
    // A negative argument is accepted and still leads to exactly two commands, in this order.
    ASSERT_EQ(OvrShadingCalibration(kApp, &s.handle, -5), 0);
    const std::vector<LogEntry> log = s.Since(mark);
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(Code(log[0]), 0x0093);
    EXPECT_EQ(Code(log[1]), 0x0099);
    FLASHRAMINFO_VER200 info = {};
    for (uint8_t mode : {0, 2, 3}) {
        control.bImageMode = mode;
        ASSERT_EQ(OvrSendRawDataControl(kApp, &s.handle, &control), 0);
        ASSERT_EQ(OvrReadFlashRAMInfo(kApp, &s.handle, &info), 0);
        // The line has 5104 pixels. Mode 0 takes one bit a pixel, 5104 / 8 = 638 bytes; mode 2 one
        // byte, 5104; mode 3 three bytes, 15312. The control record is sent anew for each mode
        // because the size follows it.
        EXPECT_EQ(+info.dwFlashSize, mode == 0 ? 638u : mode == 2 ? 5104u : 15312u) << int(mode);
    }
}

TEST(ExportBytes, FlashSizeOfALineWidthNotAMultipleOfEight) {
    /* A sensor line of 5103 pixels: an eighth of it truncates to 637. */
    vexo_emu::gen2::Profile p = vexo_emu::gen2::SentrelD110();
    p.rawDataFormat[0] = 5103;
    Session s(Link::Net, p);
    ASSERT_EQ(s.opened, 0);
    RAWDATACONTROL_VER200 control = {};
    control.Version = 200;
    const struct {
        uint8_t mode;
        uint32_t size;
    } cases[] = {{0, 637}, {1, 637}, {2, 5103}, {3, 15309}, {4, 15309}, {5, 5103}};
    for (const auto& c : cases) {
        control.bImageMode = c.mode;
        ASSERT_EQ(OvrSendRawDataControl(kApp, &s.handle, &control), 0);
        ASSERT_EQ(OvrShadingCalibration(kApp, &s.handle, 0), 0);
        FLASHRAMINFO_VER200 info = {};
        ASSERT_EQ(OvrReadFlashRAMInfo(kApp, &s.handle, &info), 0);
        EXPECT_EQ(+info.dwFlashSize, c.size) << int(c.mode);
    }
}

TEST(ExportBytes, ButtonsDuringAJobSendNothing) {
    Session s(Link::Net);
    ASSERT_EQ(s.opened, 0);
    // Sets the job flag by hand, so the answers below depend on this flag alone and no job
    // commands enter the log.
    s.item()->blAPJobWorking = 1;
    const size_t mark = s.Mark();
    READBUTTONINDEX_VER200* b = nullptr;
    EXPECT_EQ(OvrReadPushButton(kApp, &s.handle, &b), 0);
    EXPECT_EQ(s.Mark(), mark);
    OvrMemFree(kApp, b);
    // The status is answered from the flag with -2001, and the scanner is not asked.
    EXPECT_EQ(OvrDeviceStatus(kApp, &s.handle), -2001);
    EXPECT_EQ(s.Mark(), mark);
    // Cleared before the session's destructor closes the device, so that the close does not find a
    // job under way.
    s.item()->blAPJobWorking = 0;
}

TEST(ExportBytes, ImprinterModeBlockAndDigits) {
    Session s(Link::Net);
    ASSERT_EQ(s.opened, 0);
    const size_t mark = s.Mark();
    Ovr_Imprinter_Parameter_VER1 off = {};
    ASSERT_EQ(OvrSetImprinterParameter(kApp, &s.handle, &off, nullptr, nullptr, nullptr, nullptr), 0);
    const std::vector<LogEntry> log = s.Since(mark);
    std::vector<vexo_emu::gen2::Bytes> sends;
    for (const LogEntry& e : log)
        if (e.block[0] == 0xAA) sends.push_back(e.dataOut);
    ASSERT_EQ(sends.size(), 1u);
    EXPECT_EQ(sends[0], (vexo_emu::gen2::Bytes{0, 0, 1, 0, 0, 0, 1, 0}));
    /* A counter of ten 3-byte glyphs: a digit block of 89 bytes. */
    Ovr_Imprinter_Parameter_VER1 counter = {};
    counter.EnableCounter = 1;
    counter.CounterLength = 4;
    uint8_t glyphs[60];  // a glyph length counts 2-byte columns
    for (int i = 0; i < 10; ++i) {
        // The glyphs follow each other without a gap: starts 0, 3, 6 up to 27, each of length 3.
        // At two bytes a column, ten glyphs of three columns fill the 60-byte buffer.
        counter.DigitFirstByte[i] = uint8_t(3 * i);
        counter.DigitLength[i] = 3;
    }
    for (int i = 0; i < 60; ++i) glyphs[i] = uint8_t(i);
    const size_t before = s.Mark();
    ASSERT_EQ(OvrSetImprinterParameter(kApp, &s.handle, &counter, glyphs, nullptr, nullptr, nullptr), 0);
    bool found = false;
    for (const LogEntry& e : s.Since(before))
        if (e.block[0] == 0xAA && e.dataOut.size() == 89) {
            found = true;
            EXPECT_EQ(e.dataOut[3], 0);
            // 0x59 is 89: the block carries its own length in byte 6, while byte 3 stays 0.
            EXPECT_EQ(e.dataOut[6], 0x59);
        }
    EXPECT_TRUE(found);
}

TEST(ExportBytes, CalibrationHoldsTheLockUntilTheLastStep) {
    Session s(Link::Net);
    ASSERT_EQ(s.opened, 0);
    DWORD count = 0;
    ASSERT_EQ(OvrResetCalibrationData(kApp, &s.handle, &count), 0);
    const size_t mark = s.Mark();
    ASSERT_EQ(OvrDoCalibrationData(kApp, &s.handle), 0);
    const std::vector<LogEntry> first = s.Since(mark);
    // The first step sends two commands, 0x0060 and then 0x006D.
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(Code(first[0]), 0x0060);
    EXPECT_EQ(Code(first[1]), 0x006D);
    // A new mark separates the second step from the first. It is the second of three steps, so it
    // is not the one that releases the lock.
    const size_t second = s.Mark();
    ASSERT_EQ(OvrDoCalibrationData(kApp, &s.handle), 0);
    ASSERT_EQ(s.Since(second).size(), 1u);  // the start command goes once
}

#endif  // OVRDRV_SERVICE_TESTS
