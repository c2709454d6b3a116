/* The controller of a scanner's imprinter: finds the unit and its head,
 * reads its information, switches head and motor, and sends the print
 * settings (counter, date and time, image, page by page) kept from the last
 * OvrSetImprinterParameter. All traffic is READ and SEND on the device's
 * transport; the caller holds the I/O bracket. */
#ifndef OVRDRV_CIMPRINTER_H
#define OVRDRV_CIMPRINTER_H

#include <cstdint>
#include <vector>

#include "IoObject.h"
#include "OvrDrvTypes.h"

namespace ovrdrv {

constexpr uint32_t kImprinterRecordSize = 71;

class CImprinter : public OvrObj {
public:
    explicit CImprinter(IoObject* io);
    ~CImprinter();
    CImprinter(const CImprinter&) = delete;
    CImprinter& operator=(const CImprinter&) = delete;

    bool FindImprinter();
    bool CheckImprinterHead();
    bool EnableImprinterHead();
    bool DisableImprinterHead();
    bool StartImprinterMotor(bool preFire);
    bool StopImprinterMotor(bool check);
    /* The information record, in host order; copied to out when given. */
    bool GetImprinterInfo(uint8_t* out);
    bool InternalSetImprinterParameter();
    void ClearAllData();

    /* Takes the caller's settings: builds the blocks and the switches; -2005
     * for page settings outside what is enabled or data missing, -2006 when
     * a block cannot be made, 0 otherwise. */
    long TakeSettings(const Ovr_Imprinter_Parameter_VER1& p, const uint8_t* digitGlyphs, const uint8_t* image,
                      const uint8_t* symbolGlyphs, const uint8_t* pages);
    /* Switches printing off (and forgets the blocks). */
    void ClearSettings();

    bool present() const { return present_ != 0; }
    bool printing() const { return printing_ != 0; }
    bool headPresent() const { return head_ != 0; }
    bool printEnabled() const { return printEnable_ != 0; }
    bool motorRunning() const { return motor_ != 0; }
    void setPrintEnabled(bool on) { printEnable_ = on ? 1 : 0; }
    const uint8_t* statusRecord() const { return status_; }

private:
    bool SendBlock(uint16_t code, const std::vector<uint8_t>& block, const char* failure = nullptr);

    uint8_t present_ = 0, head_ = 0, printEnable_ = 0, motor_ = 0;
    uint8_t printing_ = 0, counter_ = 0, image_ = 0, dateTime_ = 0, dateTimeForm_ = 0, pageByPage_ = 0;
    uint32_t counterStart_ = 0, counterLength_ = 0, counterPosition_ = 0;
    uint8_t counterControl_ = 0;
    uint32_t imagePosition_ = 0, dateTimePosition_ = 0;
    std::vector<uint8_t> pageBlock_, digitBlock_, imageBlock_, symbolBlock_;
    IoObject* io_;
    uint8_t status_[kImprinterRecordSize] = {};
    uint8_t info_[kImprinterRecordSize] = {};
};

}  // namespace ovrdrv

#endif
