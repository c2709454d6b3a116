/* The SANE client's life cycle, device list and page reading. */
#include "VexoSane.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <new>
#include <vector>

#include "VexoImageLink.h"
#include "VexoSaneState.h"

SANE_Handle hand = nullptr;
const SANE_Device** device_list = nullptr;
const SANE_Device* device = nullptr;

unsigned char* buffer_image = nullptr;
int buffer_image_width = 0;
int buffer_image_height = 0;
int buffer_image_bytesperline = 0;
int buffer_image_size = 0;
int buffer_image_depth = 0;

namespace {

const Vexo_UChar kEmpty[] = "";

/* Reads that deliver nothing while the device answers "go on" (GOOD,
 * UNSUPPORTED, DEVICE_BUSY, INVAL) are retried this many times, a short
 * pause apart, before the page is given up as an I/O error. */
constexpr int kMaxIdleReads = 200;
constexpr useconds_t kIdlePauseUs = 5000;
/* The room of a page whose length the device does not know in advance. */
constexpr size_t kUnknownLengthLines = 1024;

/* Statuses of later SANE versions that sane.h leaves out. */
constexpr int kStatusWarmingUp = 12;
constexpr int kStatusHardwareLocked = 13;

void auth_callback(SANE_String_Const, SANE_Char*, SANE_Char*) {}

const SANE_Device* Entry(Vexo_UInt index) {
    if (!device_list) return nullptr;
    for (Vexo_UInt i = 0; device_list[i]; ++i)
        if (i == index) return device_list[i];
    return nullptr;
}

/* One text of entry `index`; empty for an index without an entry. */
const Vexo_UChar* DeviceText(Vexo_UInt index, SANE_String_Const SANE_Device::*field) {
    const SANE_Device* entry = Entry(index);
    const char* text = entry ? entry->*field : nullptr;
    return text ? reinterpret_cast<const Vexo_UChar*>(text) : kEmpty;
}

/* The answer of sane_start, or GOOD when the page may be read. Taken as an
 * int: a backend's own codes lie outside SANE_Status's range of values. */
Vexo_Status StartStatus(int status) {
    switch (status) {
        case SANE_STATUS_GOOD:
        case SANE_STATUS_UNSUPPORTED:
        case SANE_STATUS_EOF: return Vexo_STATUS_GOOD;
        case SANE_STATUS_CANCELLED: return Vexo_STATUS_CANCELLED;
        case SANE_STATUS_DEVICE_BUSY: return Vexo_STATUS_DEVICE_BUSY;
        case SANE_STATUS_COVER_OPEN: return Vexo_STATUS_COVER_OPEN;
        case SANE_STATUS_IO_ERROR: return Vexo_STATUS_IO_ERROR;
        case SANE_STATUS_NO_MEM: return Vexo_STATUS_NO_MEM;
        case SANE_STATUS_INVAL: return Vexo_STATUS_INVAL;
        case SANE_STATUS_NO_DOCS: return Vexo_STATUS_START_NO_DOCS;
        case SANE_STATUS_JAMMED: return Vexo_STATUS_START_JAMMED;
        case SANE_STATUS_ACCESS_DENIED: return Vexo_STATUS_ACCESS_DENIED;
        // A lamp warming up or a locked mechanism: the device cannot scan yet.
        case kStatusWarmingUp:
        case kStatusHardwareLocked: return Vexo_STATUS_DEVICE_BUSY;
        // A code outside SANE's list (a backend's own) never starts a read.
        default: return Vexo_STATUS_IO_ERROR;
    }
}

/* The answer for the status that ended a page read. */
Vexo_Status ReadEndStatus(SANE_Status status) {
    switch (status) {
        case SANE_STATUS_EOF: return Vexo_STATUS_OPEN_TIMEOUT;
        case SANE_STATUS_CANCELLED: return Vexo_STATUS_CANCELLED;
        case SANE_STATUS_JAMMED: return Vexo_STATUS_START_JAMMED;
        case SANE_STATUS_NO_DOCS: return Vexo_STATUS_START_NO_DOCS;
        case SANE_STATUS_COVER_OPEN: return Vexo_STATUS_COVER_OPEN;
        case SANE_STATUS_NO_MEM: return Vexo_STATUS_NO_MEM;
        case SANE_STATUS_ACCESS_DENIED: return Vexo_STATUS_ACCESS_DENIED;
        default: return Vexo_STATUS_IO_ERROR;
    }
}

bool ReadGoesOn(SANE_Status status) {
    return status == SANE_STATUS_GOOD || status == SANE_STATUS_UNSUPPORTED || status == SANE_STATUS_DEVICE_BUSY ||
           status == SANE_STATUS_INVAL;
}

bool SupportedFrame(const SANE_Parameters& p) {
    if (p.format == SANE_FRAME_GRAY) return p.depth == 1 || p.depth == 8;
    if (p.format == SANE_FRAME_RGB) return p.depth == 8 || p.depth == 16;
    return false;
}

}  // namespace

Vexo_Status Vexo_Initial() {
    SANE_Int version = 0;
    return sane_init(&version, auth_callback) == SANE_STATUS_GOOD ? Vexo_STATUS_GOOD : Vexo_STATUS_INIT_FAILED;
}

Vexo_Status Vexo_QueryDevices() {
    return sane_get_devices(&device_list, SANE_TRUE) == SANE_STATUS_GOOD ? Vexo_STATUS_GOOD
                                                                          : Vexo_STATUS_GET_DEVICE_ERR;
}

Vexo_UInt Vexo_GetDeviceCounts() {
    Vexo_UInt count = 0;
    if (device_list)
        while (device_list[count]) ++count;
    return count;
}

const Vexo_UChar* Vexo_GetDeviceName(Vexo_UInt index) { return DeviceText(index, &SANE_Device::name); }
const Vexo_UChar* Vexo_GetDeviceVendor(Vexo_UInt index) { return DeviceText(index, &SANE_Device::vendor); }
const Vexo_UChar* Vexo_GetDeviceModel(Vexo_UInt index) { return DeviceText(index, &SANE_Device::model); }
const Vexo_UChar* Vexo_GetDeviceType(Vexo_UInt index) { return DeviceText(index, &SANE_Device::type); }

Vexo_Status Vexo_OpenSaneDevice(Vexo_Int index) {
    const SANE_Device* entry = index < 0 ? nullptr : Entry(Vexo_UInt(index));
    if (!entry) return Vexo_STATUS_DEVICE_NOEXIST;
    device = entry;
    // A device left open by an earlier use is closed first: one handle at a time.
    Vexo_CloseDevice();
    const SANE_Status status = sane_open(entry->name, &hand);
    if (status != SANE_STATUS_GOOD) {
        hand = nullptr;
        std::printf("open:%s\n", sane_strstatus(status));
        return Vexo_STATUS_OPEN_DEVICE_ERR;
    }
    return Vexo_STATUS_GOOD;
}

void Vexo_CloseDevice() {
    if (hand) {
        // A page started but never read to its end is ended first.
        sane_cancel(hand);
        sane_close(hand);
    }
    hand = nullptr;
}

void Vexo_Uninitial() {
    DestoryImageLink();
    Vexo_CloseDevice();
    sane_exit();
    device_list = nullptr;
    device = nullptr;
    ResetOptionIndexes();
}

Vexo_Status Vexo_StartScan() {
    if (!hand) return Vexo_STATUS_DEVICE_NOOPEN;
    const Vexo_Status started = StartStatus(sane_start(hand));
    if (started != Vexo_STATUS_GOOD) return started;

    SANE_Parameters params;
    if (sane_get_parameters(hand, &params) != SANE_STATUS_GOOD) return Vexo_STATUS_PARA_ERR;
    if (!SupportedFrame(params) || params.bytes_per_line <= 0) return Vexo_STATUS_IMAGE_DEPTH_ERR;

    const size_t bpl = size_t(params.bytes_per_line);
    const bool knownLength = params.lines >= 0;
    std::vector<unsigned char> buffer_temp;
    try {
        buffer_temp.resize(bpl * (knownLength ? size_t(params.lines) : kUnknownLengthLines));
    } catch (const std::bad_alloc&) {
        return Vexo_STATUS_BUFFER_NO_MEM;
    }

    // Append what every read delivers; a page longer than announced makes
    // room rather than losing its end.
    size_t filled = 0;
    int idle = 0;
    SANE_Status status;
    for (;;) {
        if (filled == buffer_temp.size()) {
            try {
                buffer_temp.resize(buffer_temp.size() * 2 + bpl);
            } catch (const std::bad_alloc&) {
                return Vexo_STATUS_BUFFER_NO_MEM;
            }
        }
        const size_t room = std::min(buffer_temp.size() - filled, size_t(0x7fffffff));
        SANE_Int got = 0;
        status = sane_read(hand, buffer_temp.data() + filled, SANE_Int(room), &got);
        if (got > 0 && size_t(got) <= room) filled += size_t(got);
        if (!ReadGoesOn(status)) break;
        if (got > 0) {
            idle = 0;
        } else if (++idle > kMaxIdleReads) {
            status = SANE_STATUS_IO_ERROR;
            break;
        } else {
            usleep(kIdlePauseUs);
        }
    }

    // Only a page read to its end enters the list; what an error cut off is
    // dropped, never saved as if it were the page. A page without one whole
    // line is no page.
    const size_t lines = filled / bpl;
    if (status == SANE_STATUS_EOF && lines == 0) status = SANE_STATUS_IO_ERROR;
    if (status == SANE_STATUS_EOF) {
        if (lines > size_t(0x7fffffff) / bpl) return Vexo_STATUS_BUFFER_NO_MEM;
        AddImageLink(buffer_temp.data(), params.pixels_per_line, int(lines), params.bytes_per_line,
                     int(lines * bpl), params.depth, params.format);
    }
    return ReadEndStatus(status);
}

Vexo_Status Vexo_CancleScan() {
    if (hand) sane_cancel(hand);
    return Vexo_STATUS_GOOD;
}

Vexo_Int Vexo_GetImageNum() { return GetImageNum(); }

Vexo_Int Vexo_GetImage(Vexo_Int index) {
    const imagelink node = GetImageLink(index);
    if (!node) return -1;
    buffer_image = node->data;
    buffer_image_width = node->width;
    buffer_image_height = node->heigth;
    buffer_image_bytesperline = node->bytes_per_line;
    buffer_image_size = node->size;
    buffer_image_depth = node->depth;
    return node->type;
}
