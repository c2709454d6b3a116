/* A driver session of the export tests: the emulated scanner behind one
 * transport (the direct network link, or the companion service), the
 * driver started with the backend's application identifier and the device
 * opened. The commands the scanner received are read from its log. */
#ifndef OVRDRV_TESTS_EXPORTSESSION_H
#define OVRDRV_TESTS_EXPORTSESSION_H

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "CNvkIO.h"
#include "CNvkIODirectLink.h"
#include "CScannerManager.h"
#include "CompanionService.h"
#include "DriverTestSupport.h"
#include "ExportFrame.h"
#include "OvrDrv.h"

namespace ovrdrv_test {

constexpr DWORD kApp = 191145;  // the backend's application identifier

enum class Link { Net, Service };

inline void PrintTo(Link link, std::ostream* os) { *os << (link == Link::Net ? "network link" : "companion service"); }

inline std::string LinkName(const ::testing::TestParamInfo<Link>& info) {
    return info.param == Link::Net ? "NetLink" : "Service";
}

/* The scanner served in-process over one transport, found through the
 * device file under a temporary HOME. */
class Served {
public:
    Served(Link link, const Profile& p) : link_(link), scanner_(p) {
        setenv("HOME", dir_.path().c_str(), 1);
        EnableDriverLog(dir_);
        if (link == Link::Net) {
            server_ = std::make_unique<vexo_emu::gen2::NetLinkServer>(scanner_);
            vexo_emu::gen2::WriteNuvikFile(dir_.path(), p, server_->port());
        } else {
            vexo_emu::gen2::WriteNuvikFile(dir_.path(), p, 0);
            service_ = std::make_unique<vexo_emu::gen2::CompanionService>(p, dir_.path(), dir_.file("service.log"));
        }
    }
    const vexo_test::TempDir& dir() const { return dir_; }
    std::string DriverLogText() const { return DriverLog(dir_); }
    /* The commands of the scanner so far (the service's come from its log
     * once it has stopped: StopService). */
    std::vector<vexo_emu::gen2::LogEntry> Commands() {
        if (server_) return server_->WithScanner([](Scanner& s) { return s.log(); });
        return {};
    }
    vexo_emu::gen2::NetLinkServer* server() { return server_.get(); }
    Link link() const { return link_; }

private:
    Link link_;
    vexo_test::TempDir dir_;
    Scanner scanner_;
    std::unique_ptr<vexo_emu::gen2::NetLinkServer> server_;
    std::unique_ptr<vexo_emu::gen2::CompanionService> service_;
};

/* The transport tables of the two links: the driver's own (USB, then the
 * direct link) and one with the companion-service transport. */
inline const ovrdrv::IoObjectEntry* TransportTable(Link link) {
    static const ovrdrv::IoObjectEntry service[] = {
        {&ovrdrv::CNvkIO::GetDeviceList, &ovrdrv::CNvkIO::Create},
        {nullptr, nullptr},
    };
    return link == Link::Net ? ovrdrv::IoObjects : service;
}

/* The driver started and the device opened over a link. */
class Session {
public:
    explicit Session(Link link, const Profile& p = vexo_emu::gen2::SentrelD110()) : served(link, p) {
        ovrdrv::pTransportTable = TransportTable(link);
        started = OvrInitializeDriver(kApp);
        opened = OvrInitializeDevice(kApp, nullptr, &handle);
    }
    ~Session() {
        OvrTerminateDevice(kApp, &handle);
        OvrTerminateDriver(kApp);
        ovrdrv::pTransportTable = ovrdrv::IoObjects;
    }
    ovrdrv::CScannerManagerScannerItem* item() { return ovrdrv::pManager->GetTargetScannerItem(uint32_t(handle)); }
    /* The commands since mark (an index into the scanner's log). */
    std::vector<vexo_emu::gen2::LogEntry> Since(size_t mark) {
        std::vector<vexo_emu::gen2::LogEntry> all = served.Commands();
        return std::vector<vexo_emu::gen2::LogEntry>(all.begin() + long(std::min(mark, all.size())), all.end());
    }
    size_t Mark() { return served.Commands().size(); }

    Served served;
    long started = -1, opened = -1;
    int handle = 0;
};

/* The 16-bit data type code of a READ or SEND block. */
inline uint16_t Code(const vexo_emu::gen2::LogEntry& e) { return uint16_t(e.block[3] << 8 | e.block[4]); }

/* How often a line (or any text) stands in a log. */
inline size_t Occurrences(const std::string& text, const std::string& line) {
    size_t n = 0;
    for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) ++n;
    return n;
}

}  // namespace ovrdrv_test

#endif
