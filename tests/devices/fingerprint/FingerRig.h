/* The emulated module on one transport and the client that drives the
 * library against it in a process of its own. */
#ifndef VEXO_TEST_FINGER_RIG_H
#define VEXO_TEST_FINGER_RIG_H

#include <memory>
#include <string>
#include <vector>

#include "FingerModule.h"
#include "TempDir.h"

namespace finger_test {

using vexo_finger_emu::Bytes;
using vexo_finger_emu::Channel;
using vexo_finger_emu::FingerModule;
using vexo_finger_emu::ModuleOptions;
using Line = std::vector<std::string>;

/* A transport with the USB kind of Pelo_SETPATH: 1 is 2109:7638 with bulk
 * OUT 0x02, 2 the same ids with OUT 0x01, 4 is 0483:5720 with OUT 0x01. */
struct Transport {
    Channel channel = Channel::Serial;
    int kind = 1;
    std::string name() const;
};

/* Serial, USB in the three identities, mass storage in two. */
std::vector<Transport> AllTransports();
/* One of each channel. */
std::vector<Transport> EachChannel();

class Rig {
public:
    explicit Rig(const Transport& t, ModuleOptions options = {});
    ~Rig();

    FingerModule& module() { return *module_; }
    const Transport& transport() const { return transport_; }
    std::string file(const std::string& name) const { return dir_.file(name); }
    /* The steps that open the module at package size code sizeCode. */
    std::vector<std::string> OpenSteps(int sizeCode = 2) const;
    /* Runs the client with the steps (opened first unless open is false,
     * closed last); its output lines, without the open and close lines. */
    std::vector<Line> Run(const std::vector<std::string>& steps, bool open = true, int sizeCode = 2);
    int status() const { return status_; }

private:
    struct Links;
    Transport transport_;
    vexo_test::TempDir dir_;
    std::unique_ptr<FingerModule> module_;
    std::unique_ptr<Links> links_;
    int status_ = -1;
};

/* The wire form of a package, computed here: EF 01, address, identifier,
 * length, content, sum. */
std::string WireHex(unsigned address, int id, const Bytes& content);
/* The received packages of the module's log that are command packages. */
std::vector<std::string> CommandsReceived(FingerModule& m);
/* The log lines that start with prefix. */
std::vector<std::string> LogLines(FingerModule& m, const std::string& prefix);

Bytes ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const Bytes& b);

}  // namespace finger_test

#endif
