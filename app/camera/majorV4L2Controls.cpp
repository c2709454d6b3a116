/* Camera controls of the capture layer: the scan of the controls the open
 * camera offers, one reader and setter family per control, and the crop
 * capabilities. */
#include "majorV4L2.h"

#include "V4L2State.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

using vexo_camera::Xioctl;

namespace {

uint32_t brightness_id, contrast_id, saturation_id, hue_id, white_balance_temperature_auto_id,
    white_balance_temperature_id, gamma_id, power_line_frequency_id, sharpness_id,
    backlight_compensation_id, exposure_auto_id, exposure_absolute_id;

v4l2_queryctrl queryctrl;
v4l2_control control;
v4l2_cropcap cropcap;

enum class Field { Maximum, Minimum, Step, Default };

/* VIDIOC_QUERYCTRL into the shared record: 0 or errno. */
int QueryCtrl(uint32_t id) {
    std::memset(&queryctrl, 0, sizeof queryctrl);
    queryctrl.id = id;
    return Xioctl(VIDIOC_QUERYCTRL, &queryctrl);
}

/* One field of a remembered control, or errno. */
int Query(uint32_t id, Field field) {
    int r = QueryCtrl(id);
    if (r != 0) return r;
    switch (field) {
    case Field::Maximum: return queryctrl.maximum;
    case Field::Minimum: return queryctrl.minimum;
    case Field::Step: return queryctrl.step;
    case Field::Default: return queryctrl.default_value;
    }
    return 0;
}

int Current(uint32_t id) {
    std::memset(&control, 0, sizeof control);
    control.id = id;
    int r = Xioctl(VIDIOC_G_CTRL, &control);
    return r != 0 ? r : control.value;
}

int Set(uint32_t id, int value) {
    std::memset(&control, 0, sizeof control);
    control.id = id;
    control.value = value;
    return Xioctl(VIDIOC_S_CTRL, &control);
}

uint32_t* UserControlSlot(uint32_t id) {
    switch (id) {
    case V4L2_CID_BRIGHTNESS: return &brightness_id;
    case V4L2_CID_CONTRAST: return &contrast_id;
    case V4L2_CID_SATURATION: return &saturation_id;
    case V4L2_CID_HUE: return &hue_id;
    case V4L2_CID_AUTO_WHITE_BALANCE: return &white_balance_temperature_auto_id;
    case V4L2_CID_GAMMA: return &gamma_id;
    case V4L2_CID_POWER_LINE_FREQUENCY: return &power_line_frequency_id;
    case V4L2_CID_WHITE_BALANCE_TEMPERATURE: return &white_balance_temperature_id;
    case V4L2_CID_SHARPNESS: return &sharpness_id;
    case V4L2_CID_BACKLIGHT_COMPENSATION: return &backlight_compensation_id;
    default: return nullptr;
    }
}

}  // namespace

int GetDevControlAll() {
    /* Identifiers are found afresh for every camera: one found on an earlier
     * camera would otherwise be used on a camera that lacks the control. */
    for (uint32_t id = V4L2_CID_BASE; id < V4L2_CID_LASTP1; ++id)
        if (uint32_t* slot = UserControlSlot(id)) *slot = 0;
    exposure_auto_id = exposure_absolute_id = 0;

    for (uint32_t id = V4L2_CID_BASE; id < V4L2_CID_LASTP1; ++id) {
        int r = QueryCtrl(id);
        if (r == EINVAL) continue;
        if (r != 0) {
            errno = r;
            std::perror("VIDIOC_QUERYCTRL");
            return r;
        }
        if (queryctrl.flags & V4L2_CTRL_FLAG_DISABLED) continue;
        if (uint32_t* slot = UserControlSlot(id)) *slot = id;
    }
    uint32_t next = V4L2_CTRL_CLASS_CAMERA | V4L2_CTRL_FLAG_NEXT_CTRL;
    while (QueryCtrl(next) == 0 && V4L2_CTRL_ID2CLASS(queryctrl.id) == V4L2_CTRL_CLASS_CAMERA) {
        if (queryctrl.id == V4L2_CID_EXPOSURE_AUTO) exposure_auto_id = queryctrl.id;
        if (queryctrl.id == V4L2_CID_EXPOSURE_ABSOLUTE) exposure_absolute_id = queryctrl.id;
        next = queryctrl.id | V4L2_CTRL_FLAG_NEXT_CTRL;
    }
    return 0;
}

#define VEXO_CAMERA_CONTROL_FAMILY(Name, id)                                   \
    int Get##Name##Maximum() { return Query(id, Field::Maximum); }             \
    int Get##Name##Minimum() { return Query(id, Field::Minimum); }             \
    int Get##Name##Step() { return Query(id, Field::Step); }                   \
    int Get##Name##CurrentValue() { return Current(id); }                      \
    int Set##Name##Value(int value) { return Set(id, value); }
#define VEXO_CAMERA_CONTROL_DEFAULT(Name, id) \
    int Get##Name##DefaultValue() { return Query(id, Field::Default); }

VEXO_CAMERA_CONTROL_FAMILY(Brightness, brightness_id)
VEXO_CAMERA_CONTROL_FAMILY(Contrast, contrast_id)
VEXO_CAMERA_CONTROL_FAMILY(Saturation, saturation_id)
VEXO_CAMERA_CONTROL_FAMILY(Hue, hue_id)
VEXO_CAMERA_CONTROL_FAMILY(Gamma, gamma_id)
VEXO_CAMERA_CONTROL_FAMILY(PLF, power_line_frequency_id)
VEXO_CAMERA_CONTROL_FAMILY(WBT, white_balance_temperature_id)
VEXO_CAMERA_CONTROL_FAMILY(Sharpness, sharpness_id)
VEXO_CAMERA_CONTROL_FAMILY(BC, backlight_compensation_id)
VEXO_CAMERA_CONTROL_FAMILY(Exposure, exposure_absolute_id)
VEXO_CAMERA_CONTROL_DEFAULT(Brightness, brightness_id)
VEXO_CAMERA_CONTROL_DEFAULT(Contrast, contrast_id)
VEXO_CAMERA_CONTROL_DEFAULT(Saturation, saturation_id)
VEXO_CAMERA_CONTROL_DEFAULT(Gamma, gamma_id)
VEXO_CAMERA_CONTROL_DEFAULT(PLF, power_line_frequency_id)
VEXO_CAMERA_CONTROL_DEFAULT(WBT, white_balance_temperature_id)
VEXO_CAMERA_CONTROL_DEFAULT(Sharpness, sharpness_id)
VEXO_CAMERA_CONTROL_DEFAULT(BC, backlight_compensation_id)
VEXO_CAMERA_CONTROL_DEFAULT(Exposure, exposure_absolute_id)
#undef VEXO_CAMERA_CONTROL_FAMILY
#undef VEXO_CAMERA_CONTROL_DEFAULT

/* The hue default reader answers -1 on failure, unlike the others. */
int GetHueDefaultValue() { return QueryCtrl(hue_id) != 0 ? -1 : queryctrl.default_value; }

int GetWBTAMaximum() { return Query(white_balance_temperature_auto_id, Field::Maximum); }
int GetWBTAMinimum() { return Query(white_balance_temperature_auto_id, Field::Minimum); }
int GetWBTADefaultValue() { return Query(white_balance_temperature_auto_id, Field::Default); }
int GetWBTACurrentValue() { return Current(white_balance_temperature_auto_id); }
int SetWBTAValue(int value) { return Set(white_balance_temperature_auto_id, value); }

int GetExposureMode() { return Current(exposure_auto_id); }
int GetExposureAutoDefaultValue() { return Query(exposure_auto_id, Field::Default); }
int SetExposureAuto() { return Set(exposure_auto_id, V4L2_EXPOSURE_APERTURE_PRIORITY); }
int SetExposureManual() { return Set(exposure_auto_id, V4L2_EXPOSURE_MANUAL); }

int GetDevCropCap() {
    std::memset(&cropcap, 0, sizeof cropcap);
    cropcap.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    return Xioctl(VIDIOC_CROPCAP, &cropcap);
}
int GetDevCropCapBL() { return cropcap.bounds.left; }
int GetDevCropCapBT() { return cropcap.bounds.top; }
int GetDevCropCapBW() { return static_cast<int>(cropcap.bounds.width); }
int GetDevCropCapBH() { return static_cast<int>(cropcap.bounds.height); }
int GetDevCropCapDL() { return cropcap.defrect.left; }
int GetDevCropCapDT() { return cropcap.defrect.top; }
int GetDevCropCapDW() { return static_cast<int>(cropcap.defrect.width); }
int GetDevCropCapDH() { return static_cast<int>(cropcap.defrect.height); }
int GetDevCropCapPN() { return static_cast<int>(cropcap.pixelaspect.numerator); }
int GetDevCropCapPD() { return static_cast<int>(cropcap.pixelaspect.denominator); }
