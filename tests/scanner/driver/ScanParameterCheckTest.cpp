/* The check of a scan parameter record against the inquiry record and the
 * model's features, one table of cases on both sides of every limit it
 * sets: the JPEG and YCbCr arguments, the paper path, the highest and
 * lowest resolutions, different horizontal and vertical resolutions, the
 * pixel boundary, the line count of a duplex scan and the eject direction.
 * The inquiry record is the emulated Sentrel D110's, changed per case. */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "CScanner.h"
#include "Gen2Profile.h"
#include "ScanParameterCheck.h"

using namespace ovrdrv;

namespace {

using Inquiry = std::vector<uint8_t>;

// Stores the word high byte first: 400 is 0x0190, so at offset 60 it puts 0x01 in byte 60 and 0x90
// in byte 61. The index is not range-checked, so at + 1 must lie inside the record.
void Put16(Inquiry& q, size_t at, uint16_t v) {
    q[at] = uint8_t(v >> 8);
    q[at + 1] = uint8_t(v);
}

/* The extension's big-endian word at its offset 2: the flatbed's highest
 * horizontal resolution. */
void PutFlatbedX(Inquiry& q, uint16_t v) { Put16(q, vexo_emu::gen2::kExtOffset + 2, v); }

/* Gray, 8 bits, 300 dpi, a letter-wide line from the feeder's front. */
SCANPARAMETER_VER200 Gray300() {
    // Zeroing first leaves Compression and ExtParam0 at 0, which the cases that do not set them
    // rely on: compression 0 and eject direction 0 are both accepted values.
    SCANPARAMETER_VER200 p = {};
    p.Version = 200;
    p.Size = sizeof p;
    p.BaseRes = 300;
    p.Width = 2550;
    p.Length = 3300;
    p.XRes = p.YRes = 300;
    // 2544 is 16 x 159, so it is a multiple of 8 and 16 as well and stays clear of the boundary
    // check in cases about something else. The 2550 of the width would not do: it leaves 2 over 4.
    p.PixelNum = 2544;
    p.LineNum = 3300;
    // One byte per pixel at 8 bits. The helpers that change depth or pixel count leave this value
    // alone, and the table still expects such records to be accepted, for example 24-bit colour
    // with 2544 bytes.
    p.BytesPerLine = 2544;
    p.ScanMode = 2;
    p.BitsPerPixel = 8;
    // The front of the feeder is the starting path; cases for the flatbed, transparency, duplex or
    // rear side overwrite it.
    p.ScanMethod = 1;
    return p;
}

// One row of the table: a model, an edit of the inquiry record, an edit of the scan parameter and
// the expected answer. Either edit may be null, which leaves the starting record as it is.
struct Case {
    const char* name;
    std::vector<Device_Features> features;  // ended by 0 here
    std::function<void(Inquiry&)> inquiry;
    std::function<void(SCANPARAMETER_VER200&)> parameter;
    // Compared as text, not by address, so a row may spell the message out or use one of the
    // constants below.
    const char* refusal;  // null: accepted
};

// Builds everything anew for one row, so no edit carries over to the next: the model from its
// features, the inquiry record from the emulated profile, and the parameter from Gray300. The text
// returned is read after the model and both records are gone, so it must not point into them.
const char* FirstRefusal(const Case& c) {
    // A copy, because the row is const and the list still needs its closing 0. That 0 goes in
    // before data() is taken, since push_back may move the elements.
    std::vector<Device_Features> features = c.features;
    features.push_back(0);
    CScanner model(features.data());
    const vexo_emu::gen2::Profile profile = vexo_emu::gen2::SentrelD110();
    Inquiry q(profile.inquiry.begin(), profile.inquiry.end());
    /* Every limit but the one under test out of the way. */
    Put16(q, 62, 600);  // flatbed motor
    // Runs after the flatbed motor resolution is raised to 600, so a row can still lower it, as
    // the rows with 300 do.
    if (c.inquiry) c.inquiry(q);
    // Points into q, so an edit may change bytes but must not resize the record once this is
    // taken. An edit made by PutFlatbedX is seen through it.
    const uint8_t* ext = q.data() + vexo_emu::gen2::kExtOffset;
    // The non-fatal form is needed here, as a fatal assertion cannot be used in a function that
    // returns a value. If the record is refused, the check below still runs and the row reports
    // both.
    EXPECT_TRUE(model.SetInquiryData(q.data(), ext));
    SCANPARAMETER_VER200 p = Gray300();
    if (c.parameter) c.parameter(p);
    return FirstFailedCheck(model, p);
}

// These texts are matched character for character with what the check returns, so their spelling
// has to follow the driver's exactly.
constexpr const char* kMode = "Device does not support this scan method";
// With an optical resolution of 600 and a motor resolution of 400, 600 x 400 passes, while 601 x
// 400 and 600 x 401 each give this text. Feature 70 lets 601 x 401 through.
constexpr const char* kMax = "Resolution exceed device's Maxmum resolution";
// Feature 67 puts a fixed 75 dpi in place of the record's word: 75 passes although the record says
// 100, and 74 is refused although it says 50.
constexpr const char* kMin = "Resolution exceed device's Minimum resolution";
constexpr const char* kXY = "Device does not support X/Y resolution different";
constexpr const char* kBound = "Pixel boundary is error";
// Expected for duplex counts from 0x80000000 to 0xFFFFFFFE. 0xFFFFFFFF is accepted because it
// means to the end of the paper, and the front side alone may have 0x80000000.
constexpr const char* kLines = "Line count is too large";
// Only the low three bits of ExtParam0 choose the direction in these rows: 0x10 counts as 0, 0x32
// as 2 and 0x0F as 7. Direction 7 then needs bit 6, so 0x40 passes and 0xBF does not.
constexpr const char* kEject = "FW not support this direction of paper eject";

// Gives both edits of a paper path row together: first sets the device type word at bytes 54 and
// 55, second sets the method. The captures are by value because the edits run long after this call
// has returned.
auto Method(uint16_t method, uint16_t deviceType) {
    return std::make_pair(
        [deviceType](Inquiry& q) { Put16(q, 54, deviceType); },
        [method](SCANPARAMETER_VER200& p) { p.ScanMethod = method; });
}

// Sets both resolutions, as the highest, the lowest and the X/Y difference checks each look at the
// pair.
auto Res(uint16_t x, uint16_t y) {
    return [x, y](SCANPARAMETER_VER200& p) {
        p.XRes = x;
        p.YRes = y;
    };
}

// Mode and depth are set together because both choose the boundary: mode 2 uses byte 71 at 8 bits
// but byte 75 at 4 bits. With a boundary of 4, 2548 is 4 x 637 and passes, while 2550 leaves 2 and
// is refused.
auto Pixels(uint32_t mode, uint8_t bits, uint32_t pixels) {
    return [mode, bits, pixels](SCANPARAMETER_VER200& p) {
        p.ScanMode = mode;
        p.BitsPerPixel = bits;
        p.PixelNum = pixels;
    };
}

// Replaces a whole byte of the inquiry record, whichever one, not only a boundary. Rows that must
// keep the byte's other bits use their own edit with |= instead.
auto Bound(size_t at, uint8_t value) {
    return [at, value](Inquiry& q) { q[at] = value; };
}

}  // namespace

TEST(ScanParameterCheck, EveryLimitOnBothSides) {
    // The refused type 0x0050 holds just the two bits that the feeder front accepts, which shows
    // that the masks of the two paths are separate.
    const auto m0a = Method(0, 0x0080), m0b = Method(0, 0x0020), m0c = Method(0, 0x0050);
    const auto m1a = Method(1, 0x0010), m1b = Method(1, 0x0040), m1c = Method(1, 0x008F);
    // 0x00F7 is every low bit except 0x08, so a refusal proves that no other bit of that byte
    // opens the path. 0x00FB does the same for 0x04 below.
    const auto m2a = Method(2, 0x0008), m2b = Method(2, 0x00F7), m3a = Method(3, 0x0008), m3b = Method(3, 0x00F7);
    const auto m4a = Method(4, 0x0004), m4b = Method(4, 0x00FB), m5a = Method(5, 0x0004), m5b = Method(5, 0x00FB);
    // Every device type bit is set, so the refusal can come only from the method number.
    const auto m6 = Method(6, 0xFFFF);
    // Selects the flatbed as well as the resolutions, since the feeder has limits of its own. The
    // rows capture it by reference, which holds because they run inside this test.
    auto flatbed = [](SCANPARAMETER_VER200& p, uint16_t x, uint16_t y) {
        p.ScanMethod = 0;
        p.XRes = x;
        p.YRes = y;
    };
    // Most rows break one limit at a time. The last two break two at once and fix the order:
    // resolution before pixel boundary, and boundary before line count.
    const Case cases[] = {
        /* JPEG and YCbCr arguments. */
        {"JPEG colour, compression 4", {}, Bound(52, 0x18), [](auto& p) { p.ScanMode = 0x04000004, p.BitsPerPixel = 24, p.Compression = 4; }, nullptr},
        {"JPEG colour, compression 5", {}, Bound(52, 0x18), [](auto& p) { p.ScanMode = 0x04000004, p.BitsPerPixel = 24, p.Compression = 5; }, "Not support Jpeg compression argument"},
        {"JPEG colour, compression 128", {}, Bound(52, 0x18), [](auto& p) { p.ScanMode = 0x04000004, p.BitsPerPixel = 24, p.Compression = 128; }, "Not support Jpeg compression argument"},
        {"JPEG colour, compression 129", {}, Bound(52, 0x18), [](auto& p) { p.ScanMode = 0x04000004, p.BitsPerPixel = 24, p.Compression = 129; }, nullptr},
        {"JPEG colour, compression 132", {}, Bound(52, 0x18), [](auto& p) { p.ScanMode = 0x04000004, p.BitsPerPixel = 24, p.Compression = 132; }, nullptr},
        {"JPEG colour, compression 133", {}, Bound(52, 0x18), [](auto& p) { p.ScanMode = 0x04000004, p.BitsPerPixel = 24, p.Compression = 133; }, "Not support Jpeg compression argument"},
        {"JPEG colour of 24 bits without the colour JPEG bit", {}, Bound(52, 0x08), [](auto& p) { p.ScanMode = 0x05000004, p.BitsPerPixel = 24; }, nullptr},
        {"JPEG colour of 8 bits without the colour JPEG bit", {}, Bound(52, 0x08), [](auto& p) { p.ScanMode = 0x05000004, p.BitsPerPixel = 8; }, "Not supported JPEG(Color mode)"},
        {"JPEG colour of 8 bits with the colour JPEG bit", {}, Bound(52, 0x18), [](auto& p) { p.ScanMode = 0x05000004, p.BitsPerPixel = 8, p.PixelNum = 2544; }, nullptr},
        {"JPEG gray of 24 bits without the gray JPEG bit", {}, Bound(51, 0x00), [](auto& p) { p.ScanMode = 0x06000002, p.BitsPerPixel = 24; }, "Not supported JPEG(Gray mode)"},
        {"JPEG gray of 8 bits without the gray JPEG bit", {}, Bound(51, 0x00), [](auto& p) { p.ScanMode = 0x06000002, p.BitsPerPixel = 8; }, nullptr},
        {"JPEG on a model with feature 65", {65}, nullptr, [](auto& p) { p.ScanMode = 0x06000002; }, "Not supported JPEG"},
        {"YCbCr 4:2:2, compression 0", {}, Bound(93, 0xC0), [](auto& p) { p.ScanMode = 0x01000004, p.BitsPerPixel = 24; }, nullptr},
        {"YCbCr 4:2:2, compression 1", {}, Bound(93, 0xC0), [](auto& p) { p.ScanMode = 0x01000004, p.BitsPerPixel = 24, p.Compression = 1; }, "Not support YCC compression argument"},
        {"YCbCr 4:2:0 without its bit", {7}, Bound(93, 0x40), [](auto& p) { p.ScanMode = 0x02000004, p.BitsPerPixel = 24; }, "Not support YCC420"},
        {"YCbCr without any YCbCr ability", {}, Bound(93, 0x40), [](auto& p) { p.ScanMode = 0x01000004, p.BitsPerPixel = 24; }, "Not support YCC"},
        /* The paper path: any bit of the method's mask. */
        {"flatbed, device type 0x80", {}, m0a.first, m0a.second, nullptr},
        {"flatbed, device type 0x20", {}, m0b.first, m0b.second, nullptr},
        {"flatbed, device type 0x50", {}, m0c.first, m0c.second, kMode},
        {"feeder front, device type 0x10", {}, m1a.first, m1a.second, nullptr},
        {"feeder front, device type 0x40", {}, m1b.first, m1b.second, nullptr},
        {"feeder front, device type 0x8F", {}, m1c.first, m1c.second, kMode},
        {"transparency, device type 0x08", {}, m2a.first, m2a.second, nullptr},
        {"transparency, device type 0xF7", {}, m2b.first, m2b.second, kMode},
        {"method 3, device type 0x08", {}, m3a.first, m3a.second, nullptr},
        {"method 3, device type 0xF7", {}, m3b.first, m3b.second, kMode},
        {"duplex, device type 0x04", {}, m4a.first, m4a.second, nullptr},
        {"duplex, device type 0xFB", {}, m4b.first, m4b.second, kMode},
        {"feeder rear, device type 0x04", {}, m5a.first, m5a.second, nullptr},
        {"feeder rear, device type 0xFB", {}, m5b.first, m5b.second, kMode},
        {"method 6", {}, m6.first, m6.second, kMode},
        /* Highest resolutions: the feeder's optical and motor resolutions. */
        {"feeder at the optical resolution", {}, [](auto& q) { Put16(q, 60, 400); }, Res(600, 400), nullptr},
        {"feeder one dot above the optical resolution", {}, [](auto& q) { Put16(q, 60, 400); }, Res(601, 400), kMax},
        {"feeder one dot above the motor resolution", {}, [](auto& q) { Put16(q, 60, 400); }, Res(600, 401), kMax},
        {"feeder above both, model feature 70", {70}, [](auto& q) { Put16(q, 60, 400); }, Res(601, 401), nullptr},
        /* The flatbed's: the extension's word when present, else optical. */
        {"flatbed at the motor resolution", {}, [](auto& q) { Put16(q, 62, 300); }, [&](auto& p) { flatbed(p, 300, 300); }, nullptr},
        {"flatbed above the motor resolution", {}, [](auto& q) { Put16(q, 62, 300); }, [&](auto& p) { flatbed(p, 300, 301); }, kMax},
        {"flatbed at the extension's width", {}, [](auto& q) { PutFlatbedX(q, 400); }, [&](auto& p) { flatbed(p, 400, 400); }, nullptr},
        {"flatbed above the extension's width", {}, [](auto& q) { PutFlatbedX(q, 400); }, [&](auto& p) { flatbed(p, 401, 401); }, kMax},
        {"flatbed, the extension's width 0", {}, [](auto& q) { PutFlatbedX(q, 0); }, [&](auto& p) { flatbed(p, 600, 600); }, nullptr},
        {"flatbed above optical, the extension's width 0", {}, [](auto& q) { PutFlatbedX(q, 0); }, [&](auto& p) { flatbed(p, 601, 600); }, kMax},
        {"flatbed, no extension", {}, [](auto& q) { PutFlatbedX(q, 400), q[125] = 0x04; }, [&](auto& p) { flatbed(p, 600, 600); }, nullptr},
        {"flatbed, a device type without the flatbed bit 0x20", {}, [](auto& q) { PutFlatbedX(q, 400), Put16(q, 54, 0x0080); }, [&](auto& p) { flatbed(p, 600, 600); }, nullptr},
        /* Lowest resolutions. */
        {"at the minimum resolution", {}, [](auto& q) { Put16(q, 94, 100); }, Res(100, 100), nullptr},
        {"one dot below the minimum resolution", {}, [](auto& q) { Put16(q, 94, 100); }, Res(99, 100), kMin},
        {"vertical one dot below the minimum", {}, [](auto& q) { Put16(q, 94, 100); }, Res(100, 99), kMin},
        {"feature 67: 75 dpi below the record's minimum", {67}, [](auto& q) { Put16(q, 94, 100); }, Res(75, 75), nullptr},
        {"feature 67: 74 dpi", {67}, [](auto& q) { Put16(q, 94, 50); }, Res(74, 74), kMin},
        /* Different horizontal and vertical resolutions. */
        {"X and Y differ, byte 88 bit 2 set", {}, Bound(88, 0x04), Res(300, 200), nullptr},
        {"X and Y differ, byte 88 bit 2 clear", {}, Bound(88, 0xFB), Res(300, 200), kXY},
        {"X and Y equal, byte 88 bit 2 clear", {}, Bound(88, 0x00), Res(300, 300), nullptr},
        /* Pixel boundaries from the inquiry record. */
        {"gray, boundary 4, a multiple", {}, Bound(71, 4), Pixels(2, 8, 2548), nullptr},
        {"gray, boundary 4, not a multiple", {}, Bound(71, 4), Pixels(2, 8, 2550), kBound},
        {"4-bit gray takes its own boundary", {}, [](auto& q) { q[71] = 1, q[75] = 4; }, Pixels(2, 4, 2550), kBound},
        {"infrared takes the gray boundary", {}, [](auto& q) { q[71] = 4, q[56] = 0x10; }, Pixels(6, 8, 2550), kBound},
        {"colour, boundary 16, a multiple", {}, Bound(72, 16), Pixels(4, 24, 2544), nullptr},
        {"colour, boundary 16, not a multiple", {}, Bound(72, 16), Pixels(4, 24, 2536), kBound},
        {"JPEG colour takes the colour boundary", {}, [](auto& q) { q[72] = 16, q[52] |= 0x10; }, Pixels(0x04000004, 24, 2536), kBound},
        {"JPEG gray takes the gray boundary", {}, Bound(71, 3), Pixels(0x06000002, 8, 2548), kBound},
        {"lineart, boundary 8, not a multiple", {}, Bound(70, 8), Pixels(0, 1, 2548), kBound},
        {"dynamic lineart takes the lineart boundary", {}, Bound(70, 8), Pixels(3, 1, 2548), kBound},
        {"halftone takes its boundary", {}, [](auto& q) { q[70] = 1, q[73] = 8; }, Pixels(1, 1, 2548), kBound},
        {"diffusion takes its boundary", {}, [](auto& q) { q[70] = 1, q[74] = 8; }, Pixels(5, 1, 2548), kBound},
        {"a boundary of 0 checks nothing", {}, Bound(71, 0), Pixels(2, 8, 2549), nullptr},
        /* Fixed boundaries with model feature 28. */
        {"feature 28: lineart 8 whatever the record says", {28}, Bound(70, 1), Pixels(0, 1, 2548), kBound},
        {"feature 28: lineart on 8", {28}, Bound(70, 3), Pixels(0, 1, 2544), nullptr},
        {"feature 28: 8-bit gray is not checked", {28}, Bound(71, 4), Pixels(2, 8, 2549), nullptr},
        {"feature 28: 4-bit gray even", {28}, Bound(75, 4), Pixels(2, 4, 2550), nullptr},
        {"feature 28: 4-bit gray odd", {28}, Bound(75, 1), Pixels(2, 4, 2549), kBound},
        {"feature 28: colour is not checked", {28}, Bound(72, 16), Pixels(4, 24, 2549), nullptr},
        /* The line count of a duplex scan. */
        {"duplex, 0x7FFFFFFF lines", {}, nullptr, [](auto& p) { p.ScanMethod = 4, p.LineNum = 0x7FFFFFFF; }, nullptr},
        {"duplex, 0x80000000 lines", {}, nullptr, [](auto& p) { p.ScanMethod = 4, p.LineNum = 0x80000000; }, kLines},
        {"duplex, 0xFFFFFFFE lines", {}, nullptr, [](auto& p) { p.ScanMethod = 4, p.LineNum = 0xFFFFFFFE; }, kLines},
        {"duplex to the end of the paper", {}, nullptr, [](auto& p) { p.ScanMethod = 4, p.LineNum = 0xFFFFFFFF; }, nullptr},
        {"feeder front, 0x80000000 lines", {}, nullptr, [](auto& p) { p.LineNum = 0x80000000; }, nullptr},
        /* Eject directions: bit d-1 of byte 92. */
        {"eject 0 on a device without directions", {}, Bound(92, 0x00), [](auto& p) { p.ExtParam0 = 0x10; }, nullptr},
        {"eject 1, bit 0 set", {}, Bound(92, 0x01), [](auto& p) { p.ExtParam0 = 1; }, nullptr},
        {"eject 1, bit 0 clear", {}, Bound(92, 0xFE), [](auto& p) { p.ExtParam0 = 1; }, kEject},
        {"eject 2, bit 1 set", {}, Bound(92, 0x02), [](auto& p) { p.ExtParam0 = 0x32; }, nullptr},
        {"eject 3, bits 0 and 1 only", {}, Bound(92, 0x03), [](auto& p) { p.ExtParam0 = 3; }, kEject},
        {"eject 7, bit 6 set", {}, Bound(92, 0x40), [](auto& p) { p.ExtParam0 = 7; }, nullptr},
        {"eject 7, bit 6 clear", {}, Bound(92, 0xBF), [](auto& p) { p.ExtParam0 = 0xF; }, kEject},
        /* The first failed check is the one reported. */
        {"too high and off the boundary", {}, Bound(71, 4), [](auto& p) { p.XRes = p.YRes = 601, p.PixelNum = 2550; }, kMax},
        {"off the boundary and too many duplex lines", {}, Bound(71, 4), [](auto& p) { p.PixelNum = 2550, p.ScanMethod = 4, p.LineNum = 0x80000000; }, kBound},
    };
    for (const Case& c : cases) {
        const char* got = FirstRefusal(c);
        // A null answer is turned into a word first, because a std::string cannot be built from
        // null. A mismatch prints the row's name and the loop goes on to the remaining rows.
        EXPECT_EQ(std::string(got ? got : "accepted"), std::string(c.refusal ? c.refusal : "accepted")) << c.name;
    }
}
