/* A device item that reads its background raster: the default model with a
 * gray scan parameter whose width differs from the background's (so that
 * the model gives a scale stage for it), and a transport whose k-th
 * background read answers the ramp (100 k + 3 i) mod 256. The background
 * is the scan's width rounded down to a gray boundary of 8 pixels (model
 * feature 19), or else the sensor's width at the scan's resolution. */
#ifndef VEXO_TESTS_DRIVER_BACKGROUNDJOB_H
#define VEXO_TESTS_DRIVER_BACKGROUNDJOB_H

#include <cstring>
#include <vector>

#include "CScanner.h"
#include "CScannerManagerScannerItem.h"
#include "Gen2Profile.h"
#include "IoObject.h"
#include "OvraDrvThreadType.h"
#include "ScanEngine.h"

namespace vexo_test {

class BackgroundIo : public ovrdrv::IoObject {
public:
    BackgroundIo() { std::strcpy(szInterfaceName, "background"); }
    bool DoIo(uint8_t*, uint8_t*, uint32_t, uint32_t) override { return false; }
    bool SendCommandBlock(const uint8_t*) override { return false; }
    bool ReadData(uint8_t*, uint32_t) override { return false; }
    bool WriteData(const uint8_t*, uint32_t) override { return false; }
    bool GetButtonStatus(uint8_t* out) override {
        std::memset(out, 0, 7);
        return true;
    }
    bool Read(uint8_t* buffer, uint32_t length, uint16_t dataType) override {
        types.push_back(dataType);
        reads.emplace_back(length);
        for (uint32_t i = 0; i < length; ++i) reads.back()[i] = uint8_t(100 * reads.size() + 3 * i);
        std::memcpy(buffer, reads.back().data(), length);
        return true;
    }
    std::vector<std::vector<uint8_t>> reads;
    std::vector<uint16_t> types;
};

template <class Model = ovrdrv::CScanner>
struct BackgroundJob {
    static constexpr uint32_t kLines = 2;

    /* pixels of gray, 8 bits; method 4 for both sides. */
    BackgroundJob(uint16_t method, uint32_t pixels, bool feature19 = true) : pixels(pixels), side(pixels * kLines) {
        ovrdrv::Device_Features features[] = {feature19 ? 19u : 0u, 0};
        model = new Model(features);
        vexo_emu::gen2::Profile p = vexo_emu::gen2::SentrelD110();
        p.inquiry[71] = 8;  // the gray pixel boundary
        model->SetInquiryData(p.inquiry.data(), p.inquiry.data() + vexo_emu::gen2::kExtOffset);
        item = ovrdrv::CScannerManagerScannerItem();
        item.pScanner = model;
        item.pIo = &io;
        item.dwBackgroundResolution = item.dwBackgroundMode = item.dwBackgroundMethod = item.dwBackgroundLines =
            0xFFFFFFFF;
        ovrshared::CreateOvraMutex(&item.mutexBackgroundVars);
        ovrshared::CreateOvraCondition(&item.condBackgroundComplete);
        ovrdrv::SCANPARAMETER_UNION u = {};
        SCANPARAMETER_VER200& v = u.v200;
        v.Version = 200;
        v.Size = 116;
        v.XRes = v.YRes = 300;
        v.ScanMode = 2;
        v.BitsPerPixel = 8;
        v.ScanMethod = method;
        v.Width = pixels * 4;
        v.PixelNum = pixels;
        v.BytesPerLine = pixels;
        v.LineNum = 100;
        v.byBackgroundLines = kLines;
        model->SetAPScanParameter(&u);
        model->TransformScanParameter(&item);
    }
    ~BackgroundJob() {
        ovrdrv::DoClearBackground(&item);
        ovrshared::DestroyOvraCondition(&item.condBackgroundComplete);
        ovrshared::DestroyOvraMutex(&item.mutexBackgroundVars);
        delete model;
    }
    std::vector<uint8_t> Side(const uint8_t* at) const { return std::vector<uint8_t>(at, at + side); }

    const uint32_t pixels, side;
    BackgroundIo io;
    Model* model = nullptr;
    ovrdrv::CScannerManagerScannerItem item;
};

}  // namespace vexo_test

#endif
