/* Device open and close: load and bind the libraries, initialise the driver,
 * the image library and the device, read the abilities and NVM record, and
 * build the option table. */
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Binding.h"
#include "EntryPoints.h"
#include "Internal.h"
#include "ScanThreads.h"
#include "sanei/SaneiDebug.h"

namespace ovrsane {

// Builds and takes down the one open scanner handle. OpenDevice finds the model from the device
// name, loads the libraries and allocates the handle; InitialiseDevice then reads the abilities
// through the new or the old driver interface, and BuildDevice turns them into lists, ranges and
// the option table. The globals here carry the device handle, the network ids and the duplex flag
// to the driver calls and the job settings. A failure once the handle is set up goes through
// FreeHandle. CloseDevice ends the job before it closes the driver.
Orvane_Scanner* g_pCurrentScanner = nullptr;
int g_HDevice = 0;
// Non-zero ids mark a network device and select the identity lookup and Imva_InitializeLibEx2;
// OpenDevice clears them for other devices.
unsigned int g_nVid = 0, g_nPid = 0;
// Set while the source list is built; GetAllJobSettings reads it when it resolves the automatic
// source.
int g_bSupportDuplex = 0;

namespace {

// Copes with a half-built record, because calloc leaves unset entries null and free accepts null.
// The three entries per status list match what StatusList fills.
void FreeDevice(Orvane_Device* hw) {
    if (!hw) return;
    for (auto& t : hw->color_list) free((void*)t);
    for (auto& t : hw->source_list) free((void*)t);
    const SANE_String_Const* lists[] = {hw->ultrasonic_status_list, hw->additional_length_detection_status_list,
                                        hw->poweroff_status_list, hw->powersaving_status_list};
    for (auto l : lists)
        for (int i = 0; i < 3; ++i) free((void*)l[i]);
    free(hw);
}

// The entries are heap copies because FreeDevice frees them. Without support the list ends after
// "Disable", so "Enable" is not offered.
void StatusList(SANE_String_Const* list, bool enable) {
    list[0] = strdup("Disable");
    list[1] = enable ? strdup("Enable") : nullptr;
    list[2] = nullptr;
}

// Turns pixel counts into millimetres in 16.16 fixed point, with a step of 0x28F, about 0.01 mm.
// For example, attach 300 and truncate 150 at 300 dpi give 25.4 mm, or 1664614, as the maximum and
// -12.7 mm, or -832307, as the minimum. A resolution of 0 returns the range 0 to 0 before the
// division.
SANE_Range OverscanRange(uint16_t attach, uint16_t truncate, unsigned res) {
    SANE_Range r{0, 0, 0x28F};
    if (res == 0) return r;
    r.min = (SANE_Word)(-((double)truncate / res * 25.4) * 65536.0);
    r.max = (SANE_Word)((double)attach / res * 25.4 * 65536.0);
    return r;
}

/* Reads one 16-bit overscan tag; false when the driver reports a failure. */
bool ReadOverscanTag(uint32_t tag, uint16_t* value, SANE_Status* st) {
    *value = 0;
    if (g_bNewOvraApi) {
        // A missing entry point is not an error: the value stays 0, so that end of the range
        // allows no overscan.
        if (!g_OvrGeneralOperation) return true;
        long r = g_OvrGeneralOperation(kAppId, &g_HDevice, 1, tag, 7, 1, value);
        if (r != 0) { *st = GetSaneStatus(ERR_TYPE_NEWAPI, &r, "OvrGeneralOperation (read)"); return false; }
        return true;
    }
    if (!g_GeneralOperation) return true;
    if (!g_GeneralOperation(1, (uint16_t)tag, 7, 1, value)) {
        *st = GetSaneStatus(ERR_TYPE_API, nullptr, "GeneralOperation (read)");
        return false;
    }
    return true;
}

// From bit 10 up, each entry of the table takes two neighbouring bits, so the order of the table
// is the bit layout: entry 7, AutoCrop, reads bits 24 and 25, and entry 10, Resize, reads bits 30
// and 31. Moving an entry would change its meaning.
void SetHwAbility(Orvane_Scanner* s) {
    const uint32_t c = s->newAbility.ScannerCapability0;
    HW_Ability& h = s->hw_ability;
    h.AutoColor = (c >> 2) & 1; h.AutoColor_TwoSidesDiff = (c >> 3) & 1;
    h.AutoColor_NonColor_Gray = (c >> 4) & 1; h.AutoColor_NonColor_BW = (c >> 5) & 1;
    int* pairs[] = {&h.RemoveBackground, &h.BlankPageDetection, &h.Horz_Magnification_Correction,
                    &h.Vert_Magnification_Correction, &h.Watermark, &h.ImageMode, &h.AutoOrientation,
                    &h.AutoCrop, &h.AutoDeskew, &h.Rotate, &h.Resize};
    for (int i = 0; i < 11; ++i) {
        pairs[i][0] = (c >> (10 + 2 * i)) & 1;
        pairs[i][1] = (c >> (11 + 2 * i)) & 1;
    }
}

/* Sources offered by the device, in the order of the source table. */
SANE_Status BuildSourceList(Orvane_Scanner* s) {
    Orvane_Device* hw = s->hw;
    const bool ovr = g_bNewOvraApi;
    const uint32_t T = ovr ? s->newAbility.DeviceType : 0;
    const uint32_t M = ovr ? s->newAbility.ScanMethod : s->ability_ex.ScanMethod;
    bool automatic, flatbed, duplex, front, back, transparency;
    if (ovr) {
        /* The feeder kinds share the bit 0x20 with the flatbed kinds: a
         * device without a flatbed area has no flatbed to offer. */
        const bool bed = s->newAbility.FlatbedMaxWidth && s->newAbility.FlatbedMaxLength;
        automatic = bed && (T & 0x20) && (T & 0x80);
        flatbed = bed && ((T & 0x20) || (T & 0x80));
        duplex = (T & 0x04) && (M & 0x40);
        front = (T & 0x70) && ((M & 0x10) || (M & 0x80));
        back = (T & 0x70) && (M & 0x20);
        transparency = T & 0x08;
    } else {
        automatic = (M & 0x20) && (M & 0x80);
        flatbed = (M & 0x20) || (M & 0x80);
        duplex = M & 0x04;
        // A duplex device also offers the single sides unless a bit takes them away: a ScanMethod
        // of 0x04 gives duplex, front and back, while 0x104 drops the front and 0x204 the back.
        front = (M & 0x10) || (M & 0x40) || ((M & 0x04) && !(M & 0x100));
        back = (M & 0x04) && !(M & 0x200);
        transparency = M & 0x08;
    }
    // Cleared here because the loop below can switch these on but not off.
    s->bSupportLongPageScan = 0;
    g_bSupportDuplex = 0;
    struct { bool on; source_mode m; const char* name; bool longPage; } rows[] = {
        {automatic, Ovr_AUTOMATIC, "Automatic", true},   {flatbed, Ovr_NORMAL, "Flatbed", false},
        {duplex, Ovr_ADF_DUPLEX, "ADF Duplex", true},    {front, Ovr_ADF, "ADF Front", true},
        {back, Ovr_ADF_REAR, "ADF Back", true},          {transparency, Ovr_TRANSPARENT, "Transparence", true},
        {duplex, Ovr_MERGE_TWO_SIDES, "Merge Two Sides", false}};
    for (auto& r : rows) {
        if (!r.on) continue;
        SANE_Status st = add_source_mode(hw, r.m, r.name);
        if (st != SANE_STATUS_GOOD) return st;
        if (r.longPage) s->bSupportLongPageScan = 1;
        if (r.m == Ovr_ADF_DUPLEX) g_bSupportDuplex = 1;
    }
    // The old interface can also report long pages by this bit, even if no listed source brings
    // them.
    if (!ovr && (s->ability_ex.ScannerCapability & (1u << 10))) s->bSupportLongPageScan = 1;
    return hw->source_list[0] ? SANE_STATUS_GOOD : SANE_STATUS_INVAL;
}

// Checks the long-page support that BuildSourceList assumed and withdraws it when there is no
// length to be had, so it must run before the option table is built. A read that fails is an
// error, a missing entry point is not.
SANE_Status ReadLongPage(Orvane_Scanner* s) {
    if (!s->bSupportLongPageScan) return SANE_STATUS_GOOD;
    if (g_bNewOvraApi) {
        const unsigned n = s->newAbility.LongPageLengthIndex;
        if (!g_OvrGeneralOperation || n == 0) { s->bSupportLongPageScan = 0; return SANE_STATUS_GOOD; }
        s->pLongPageIndex = static_cast<LONGPAGELENGTHINDEX*>(calloc(n, sizeof(LONGPAGELENGTHINDEX)));
        if (!s->pLongPageIndex) return SANE_STATUS_NO_MEM;
        long r = g_OvrGeneralOperation(kAppId, &g_HDevice, 1, 0x1C, 6, n * 6, s->pLongPageIndex);
        if (r != 0) {
            // The pointer is cleared after the free, since FreeHandle frees it again when the open
            // fails.
            free(s->pLongPageIndex);
            s->pLongPageIndex = nullptr;
            return GetSaneStatus(ERR_TYPE_NEWAPI, &r, "OvrGeneralOperation (long-page index)");
        }
        for (unsigned i = 0; i < n; ++i)
            DBG(3, "long page %u: mode %u, resolution %u, pixels %u\n", i, s->pLongPageIndex[i].Description,
                s->pLongPageIndex[i].ResDivideTen * 10, s->pLongPageIndex[i].Length);
        return SANE_STATUS_GOOD;
    }
    if (!g_GeneralOperation) { s->bSupportLongPageScan = 0; return SANE_STATUS_GOOD; }
    if (!g_GeneralOperation(1, 11, 8, 1, &s->dwLongPageLength))
        return GetSaneStatus(ERR_TYPE_API, nullptr, "GeneralOperation (long-page length)");
    // A length no greater than the feeder's normal maximum adds nothing, so it does not count as
    // long-page support.
    if (s->dwLongPageLength <= s->ability_ex.ADFMaxLength) s->bSupportLongPageScan = 0;
    return SANE_STATUS_GOOD;
}

/* Steps of the open from the initialisation of the driver on. */
SANE_Status InitialiseDevice(Orvane_Scanner* s) {
    // The flags record a step as soon as it succeeds, so a later failure still leaves a true
    // record of what was started. Entry points that are not bound are skipped without an error.
    InitStatusStuff* st = g_pInitStatus;
    if (!g_bNewOvraApi) {
        if (g_InitializeDriver) {
            if (!g_InitializeDriver()) return GetSaneStatus(ERR_TYPE_API, nullptr, "InitializeDriver");
            st->init_driver_success = SANE_TRUE;
        }
        if (g_InitializeScanner) {
            if (!g_InitializeScanner()) return GetSaneStatus(ERR_TYPE_API, nullptr, "InitializeScanner");
            st->init_device_success = SANE_TRUE;
        }
        if (g_GetScannerAbility && !g_GetScannerAbility(&s->ability))
            return GetSaneStatus(ERR_TYPE_API, nullptr, "GetScannerAbility");
        if (g_GetScannerAbilityEx && !g_GetScannerAbilityEx(&s->ability_ex))
            return GetSaneStatus(ERR_TYPE_API, nullptr, "GetScannerAbilityEx");
        return SANE_STATUS_GOOD;
    }
    long r;
    if (g_OvrInitializeDriver) {
        if ((r = g_OvrInitializeDriver(kAppId)) != 0) return GetSaneStatus(ERR_TYPE_NEWAPI, &r, "OvrInitializeDriver");
        st->init_driver_success = SANE_TRUE;
    }
    if (g_OvrInitializeDevice) {
        const std::string identity =
            g_nVid || g_nPid ? NetworkDeviceIdentity(g_OvrGetDeviceList, g_OvrMemFree, g_nVid, g_nPid) : "";
        // An empty identity is passed as null, as it is for a device that was not opened by
        // network ids.
        if ((r = g_OvrInitializeDevice(kAppId, identity.empty() ? nullptr : identity.c_str(), &g_HDevice)) != 0)
            return GetSaneStatus(ERR_TYPE_NEWAPI, &r, "OvrInitializeDevice");
        st->init_device_success = SANE_TRUE;
    }
    if (g_OvrGetDeviceAbility) {
        DEVICEABILITY_VER200* ab = nullptr;
        if ((r = g_OvrGetDeviceAbility(kAppId, &g_HDevice, &ab)) != 0)
            return GetSaneStatus(ERR_TYPE_NEWAPI, &r, "OvrGetDeviceAbility");
        if (!ab) return SANE_STATUS_IO_ERROR;
        // The record and the model name are copied into the handle before the driver's block is
        // freed, and pModelName is pointed at the handle's own copy, so it does not depend on the
        // driver's memory.
        memcpy(&s->newAbility, ab, sizeof(s->newAbility));
        snprintf(s->szAbilityModel, sizeof(s->szAbilityModel), "%s", ab->pModelName ? ab->pModelName : "");
        s->newAbility.pModelName = s->szAbilityModel;
        if (g_OvrMemFree) g_OvrMemFree(kAppId, ab);
        SetHwAbility(s);
        DBG(3, "ability: BaseRes %u, OpticalRes %u, MinimumRes %u, DeviceType 0x%X, ScanMethod 0x%X\n",
            s->newAbility.BaseRes, s->newAbility.OpticalRes, s->newAbility.MinimumRes, s->newAbility.DeviceType,
            s->newAbility.ScanMethod);
        DBG(3, "ability: Capability0 0x%X, Capability1 0x%X, Capability2 0x%X\n", s->newAbility.ScannerCapability0,
            s->newAbility.ScannerCapability1, s->newAbility.ScannerCapability2);
    }
    return SANE_STATUS_GOOD;
}

// The order matters: BuildSourceList sets the long-page flag that ReadLongPage checks, and the
// option table comes last, when the lists and ranges are complete. An error return leaves the
// record half built for OpenDevice to free.
SANE_Status BuildDevice(Orvane_Scanner* s) {
    Orvane_Device* hw = s->hw;
    const bool ovr = g_bNewOvraApi;
    s->pipe = -1;
    for (int t = 0; t < 4; ++t)
        for (int i = 0; i < 256; ++i) s->gamma_table[t][i] = i;
    add_color_mode(hw, Ovr_THRESHOLDED, "Lineart");
    add_color_mode(hw, Ovr_GRAYSCALE, "Gray");
    add_color_mode(hw, Ovr_TRUECOLOR, "Color");
    add_color_mode(hw, Ovr_AUTO_DETECTION, "Auto Color Detection");
    const uint32_t c0 = s->newAbility.ScannerCapability0, c1 = s->newAbility.ScannerCapability1;
    StatusList(hw->ultrasonic_status_list, ovr ? (c0 & 1) : (s->ability_ex.ScannerCapability2 & (1u << 26)));
    StatusList(hw->additional_length_detection_status_list, true);
    s->bSupportPowerSaving = ovr ? ((c1 >> 5) & 1) : ((s->ability_ex.ScannerCapability >> 14) & 1);
    // The old interface needs both bits of 0xA00, 0x800 and 0x200; one alone does not count.
    s->bSupportPoweroff = ovr ? ((c1 >> 6) & 1) : ((s->ability_ex.ScannerCapability3 & 0xA00) == 0xA00);
    StatusList(hw->powersaving_status_list, s->bSupportPowerSaving);
    StatusList(hw->poweroff_status_list, s->bSupportPoweroff);
    const unsigned res = ovr ? s->newAbility.OpticalRes : s->ability_ex.OpticalRes;
    SANE_Status st = SANE_STATUS_GOOD;
    uint16_t v[8] = {0};
    const bool vert = ovr ? (c1 & (1u << 20)) : (s->ability_ex.DriverFunctionSupport2 & (1u << 7));
    const bool horz = ovr ? (c1 & (1u << 19)) : (s->ability_ex.ScannerCapability2 & (1u << 22));
    s->bSupportVertOverScan = vert;
    s->bSupportHorzOverScan = horz;
    // Tags 1 to 4 hold the top and bottom pairs, 5 to 8 the left and right ones, stored at tag -
    // 1: tag 6 fills v[5], the left truncation. Skipped tags stay 0, which gives a range of 0 to
    // 0.
    for (uint32_t tag = 1; tag <= 8; ++tag) {
        if ((tag <= 4 && !vert) || (tag > 4 && !horz)) continue;
        if (!ReadOverscanTag(tag, &v[tag - 1], &st)) return st;
    }
    hw->overscan_top_range = OverscanRange(v[0], v[1], res);
    hw->overscan_bottom_range = OverscanRange(v[2], v[3], res);
    hw->overscan_left_range = OverscanRange(v[4], v[5], res);
    hw->overscan_right_range = OverscanRange(v[6], v[7], res);
    if ((st = BuildSourceList(s)) != SANE_STATUS_GOOD) return st;
    if ((st = ReadLongPage(s)) != SANE_STATUS_GOOD) return st;
    // Starting values that a job may keep: GetAllJobSettings leaves BgSetting alone when the
    // option's text is not in its list, and it reads CacheMode.Mode without setting it.
    s->adv_setting.BgSetting = 2;
    s->adv_setting.Gray.Threshold = 230;
    s->adv_setting.CacheMode.Mode = 2;
    s->adv_setting.Color.ColorMatch = 1;
    s->adv_setting.BackgroundProcess.FillColor_Gray = s->adv_setting.BackgroundProcess.FillColor_R =
        s->adv_setting.BackgroundProcess.FillColor_G = s->adv_setting.BackgroundProcess.FillColor_B = 255;
    return BuildOptionTable(s);
}

// The record itself goes last, because the calls before it reach their data through it.
void FreeHandle(Orvane_Scanner* s) {
    if (!s) return;
    FreePendingOptions(s);
    FreeOptionValues(s);
    free(s->pLongPageIndex);
    free(s->pLCDItems);
    FreeDevice(s->hw);
    free(s);
}

}  // namespace

// *handle and g_pCurrentScanner are written on success alone, so a failed open does not make the
// next one return SANE_STATUS_DEVICE_BUSY.
SANE_Status OpenDevice(SANE_String_Const devicename, SANE_Handle* handle) {
    DBG(2, "=>sane_open()\n");
    SANE_Status status = SANE_STATUS_INVAL;
    auto done = [&](SANE_Status st) {
        DBG(2, "<=sane_open(), status = %s\n", get_error_string(st));
        return st;
    };
    if (!handle || !g_pInitStatus) return done(SANE_STATUS_INVAL);
    /* One handle at a time: a second open would re-initialise the driver under the first. */
    if (g_pCurrentScanner) return done(SANE_STATUS_DEVICE_BUSY);
    if (!DeviceListsPresent()) {
        DBG(2, "Empty device list.\n");
        UpdateScannerList();
    }
    char name[256];
    if (!devicename || !*devicename) {
        DBG(2, "devicename is empty!!\n");
        if (DeviceCount() == 0) return done(SANE_STATUS_INVAL);
        snprintf(name, sizeof(name), "%s", DeviceEntry(0)->name);
        DBG(2, "Connect first device [ %s ].\n", name);
    } else {
        snprintf(name, sizeof(name), "%s", devicename);
    }
    char link[16] = "";
    unsigned vid = 0, pid = 0;
    // The width 15 leaves room for the terminator in link, and the ids are read as hexadecimal:
    // "netscan:1A:2B" gives 26 and 43. A name without ids leaves them 0.
    sscanf(name, "%15[^:]:%X:%X", link, &vid, &pid);
    char model[128] = "";
    if (strcmp(link, "netscan") == 0) {
        Device_NameInfo info{};
        if (!GetConnectedScannerName(&info, vid, pid)) return done(SANE_STATUS_INVAL);
        snprintf(model, sizeof(model), "%s", info.devModelName);
        g_nVid = vid;
        g_nPid = pid;
    } else {
        // Other devices must match a listed name exactly; the entry found gives the model that
        // LoadLLD needs.
        int found = -1;
        for (int i = 0; i < DeviceCount() && found < 0; ++i)
            if (strcmp(DeviceEntry(i)->name, name) == 0) found = i;
        if (found < 0) return done(SANE_STATUS_INVAL);
        snprintf(model, sizeof(model), "%s", DeviceModel(found));
        g_nVid = g_nPid = 0;
    }
    ReadDriverInfo();
    DBG(2, "Driver version: %s\n", g_szDriverVer);
    CloseDriver(); /* leftovers of a failed open */
    if (!LoadLLD(model)) {
        DBG(2, "Failed to load LLD.\n");
        return done(SANE_STATUS_INVAL);
    }
    g_pInitStatus->loadLLD_success = SANE_TRUE;
    if (!LoadImvara()) {
        DBG(2, "Failed to load Imvara.\n");
        return done(SANE_STATUS_INVAL);
    }
    LoadColorMatchLib();
    // The zeroed memory matters, since the freeing functions rely on unset pointers being null.
    // Both blocks are tested together, so that if one allocation fails the other is freed.
    Orvane_Scanner* s = static_cast<Orvane_Scanner*>(calloc(1, sizeof(Orvane_Scanner)));
    Orvane_Device* hw = static_cast<Orvane_Device*>(calloc(1, sizeof(Orvane_Device)));
    if (!s || !hw) {
        free(s);
        free(hw);
        return done(SANE_STATUS_NO_MEM);
    }
    s->hw = hw;
    snprintf(s->szModelName, sizeof(s->szModelName), "%s", model);
    SetImageLibraryDebugFolder();
    unsigned int imvaStatus = 0;
    long imva = g_nVid || g_nPid ? Imva_InitializeLibEx2(&imvaStatus, g_nVid, g_nPid) : Imva_InitializeLibEx(&imvaStatus);
    DBG(3, "image library initialisation = %ld, status word = %u\n", imva, imvaStatus);
    if (imva < 0) {
        FreeHandle(s);
        return done(SANE_STATUS_IO_ERROR);
    }
    g_pInitStatus->init_Imva_success = SANE_TRUE;
    status = InitialiseDevice(s);
    if (status == SANE_STATUS_GOOD && !ReadScannerNVRAM(s, &status)) {}
    if (status == SANE_STATUS_GOOD) {
        WriteFirstScanDateIfUnset(s);
        status = BuildDevice(s);
    }
    if (status != SANE_STATUS_GOOD) {
        FreeHandle(s);
        return done(status);
    }
    *handle = s;
    g_pCurrentScanner = s;
    return done(SANE_STATUS_GOOD);
}

void CloseDevice(SANE_Handle handle) {
    Orvane_Scanner* s = static_cast<Orvane_Scanner*>(handle);
    if (!s) return;
    DBG(2, "=>sane_close()\n");
    // The job ends while the driver is still loaded, so this comes before CloseDriver. The
    // exchange reads a pending cancel and clears it in one step, so that it does not carry over
    // into the next open.
    DoEndJob(s, g_cancelRequest.exchange(0) != 0);
    FreeTransferBuffers();
    CloseDriver();
    FreeHandle(s);
    if (g_pCurrentScanner == s) g_pCurrentScanner = nullptr;
    DBG(2, "<=sane_close()\n");
}

}  // namespace ovrsane
