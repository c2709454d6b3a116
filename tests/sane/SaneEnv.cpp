/*
 * Builds a throwaway SANE installation in a temporary folder and runs scanimage against it. The
 * constructor lays out the folders, links the libraries and writes the default lists and settings;
 * later calls replace or extend those links and files. Driver settings are held in a map and
 * written out whole after each change. Apply and Prefix hand the same six paths to this process or
 * to a shell command, and Scanimage builds its command line on Prefix.
 */
#include "SaneEnv.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace vexo_test {

namespace {

// Creates each level in turn: "/a/b" makes "/", then "/a/", then "/a/b/". The empty part before
// the leading slash starts the path at the root, so a doubled slash further on would start it
// there again. The result of mkdir is ignored because the upper levels usually exist already.
void MakeDirs(const std::string& path) {
    std::string cur;
    std::stringstream ss(path);
    std::string part;
    while (std::getline(ss, part, '/')) {
        if (part.empty()) { cur = "/"; continue; }
        cur += part + "/";
        mkdir(cur.c_str(), 0755);
    }
}

// The old name is removed first, as symlink fails on an existing one; this lets a later call
// replace a link the constructor made.
void Link(const std::string& target, const std::string& link) {
    unlink(link.c_str());
    if (symlink(target.c_str(), link.c_str()) != 0) std::abort();
}

}  // namespace

SaneEnv::SaneEnv() {
    const std::string root = dir_.path();
    lib_ = root + "/lib";
    home_ = root + "/home";
    sysroot_ = root + "/sysroot";
    conf_ = root + "/saneconf";
    MakeDirs(lib_ + "/vexo_adv");
    MakeDirs(home_);
    MakeDirs(sysroot_ + "/etc/sane.d");
    MakeDirs(IccDir());
    MakeDirs(conf_);
    Link(BACKEND_SO_PATH, lib_ + "/libsane-vexo_adv.so.1");
    Link(STUB_DRIVER_PATH, lib_ + "/vexo_adv/StubModel_x64.so.1.0");
    Link(IMVARA_SO_PATH, lib_ + "/vexo_adv/libImvara.so_x64_1.0_vexo_adv");
    Link(OVRCMS_SO_PATH, lib_ + "/vexo_adv/libOvrCMS.so_x64");
    WriteFile(conf_ + "/dll.conf", "vexo_adv\n");
    WriteFile(sysroot_ + "/etc/sane.d/DeviceList_vexo_adv.conf",
              "# test scanners\n\"StubModel\" 0x2E4B 2C73 \"Document Scanner\" \"Vexo Stub\"\n"
              "\"StubModel\" 0638 2C73 \"Document Scanner\" \"Vexo Stub\"\n");
    WriteFile(sysroot_ + "/etc/sane.d/DriverInfo_orvane.conf", "1.0.300-test\n");
    NetworkScanner("STUB0001");
    WriteDriverConf();
}

void SaneEnv::UseImageLibrary(const std::string& library) {
    Link(library, lib_ + "/vexo_adv/libImvara.so_x64_1.0_vexo_adv");
}

// The list is overwritten, so the constructor's StubModel entries go, while its driver link stays
// in the folder unlisted.
void SaneEnv::UseDriver(const std::string& library, const std::string& model, const std::string& productId) {
    Link(library, lib_ + "/vexo_adv/" + model + "_x64.so.1.0");
    WriteFile(sysroot_ + "/etc/sane.d/DeviceList_vexo_adv.conf", "\"" + model + "\" 0638 " + productId +
                                                                     " \"Document Scanner\"\n\"" + model + "\" 2E4B " +
                                                                     productId + "\n");
}

// Reads the list back and appends to it, so models listed earlier remain.
void SaneEnv::AddDriver(const std::string& library, const std::string& model, const std::string& productId) {
    Link(library, lib_ + "/vexo_adv/" + model + "_x64.so.1.0");
    const std::string list = sysroot_ + "/etc/sane.d/DeviceList_vexo_adv.conf";
    WriteFile(list, ReadFile(list) + "\"" + model + "\" 0638 " + productId + " \"Document Scanner\"\n");
}

std::string SaneEnv::IccDir() const { return sysroot_ + "/usr/share/color/icc/vexo_adv"; }

// Setting a key again replaces its earlier value, and the file is rewritten at once for the next
// reader.
void SaneEnv::Driver(const std::string& key, const std::string& value) {
    driver_[key] = value;
    WriteDriverConf();
}

void SaneEnv::WriteDriverConf() const {
    std::string text;
    for (const auto& kv : driver_) text += kv.first + " " + kv.second + "\n";
    WriteFile(dir_.path() + "/driver.conf", text);
}

void SaneEnv::NetworkScanner(const std::string& serial) {
    MakeDirs(home_ + "/Documents/Nuvik");
    WriteFile(home_ + "/Documents/Nuvik/Nuvik.json",
              "{\n  \"VendorName\" : \"Vexo\",\n  \"ProductName\" : \"Vexo Stub\",\n  \"SerialNo\" : \"" + serial +
                  "\",\n  \"VID\" : \"2E4B\",\n  \"PID\" : \"2C73\",\n  \"IpAddr\" : \"127.0.0.1\",\n"
                  "  \"ScSiPort\" : \"1\"\n}\n");
}

void SaneEnv::Apply() const {
    setenv("SANE_CONFIG_DIR", conf_.c_str(), 1);
    setenv("LD_LIBRARY_PATH", lib_.c_str(), 1);
    setenv("VEXO_SYSROOT", sysroot_.c_str(), 1);
    setenv("HOME", home_.c_str(), 1);
    setenv("VEXO_STUB_DRIVER_CONF", (dir_.path() + "/driver.conf").c_str(), 1);
    setenv("VEXO_STUB_DRIVER_LOG", (dir_.path() + "/driver.log").c_str(), 1);
}

// Paths stand in single quotes for the shell, so none may contain one itself.
std::string SaneEnv::Prefix(bool preloadRuntime) const {
    std::string p = "env SANE_CONFIG_DIR='" + conf_ + "' LD_LIBRARY_PATH='" + lib_ + "' VEXO_SYSROOT='" + sysroot_ +
                    "' HOME='" + home_ + "' VEXO_STUB_DRIVER_CONF='" + dir_.path() +
                    "/driver.conf' VEXO_STUB_DRIVER_LOG='" + dir_.path() + "/driver.log'";
    /* An instrumented backend in an uninstrumented scanimage needs its runtime first. */
    if (std::string(SANITIZER_RUNTIME).size()) {
        /* The test's own ThreadSanitizer settings (its suppressions) come first. */
        const char* tsan = std::getenv("TSAN_OPTIONS");
        // Joined at compile time, so the macro must be a string literal; the test above is false
        // when it is empty.
        if (preloadRuntime) p += " LD_PRELOAD='" SANITIZER_RUNTIME "'";
        p += " ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 TSAN_OPTIONS='" + std::string(tsan ? tsan : "") +
             ":halt_on_error=1:report_signal_unsafe=0'";
    }
    return p;
}

// Runs inside the temporary folder, so relative names such as "page%d.pnm" land under Root(). The
// extra settings follow Prefix in the same env call, where a later assignment of a name wins over
// an earlier one. Stderr goes through a file, overwritten by each run, to keep it apart from the
// returned stdout.
int SaneEnv::Scanimage(const std::string& args, std::string* out, std::string* err, const std::string& vars) const {
    const std::string errFile = dir_.path() + "/scanimage.err";
    int status = 0;
    std::string o = RunCommand("cd '" + dir_.path() + "' && " + Prefix() + " " + vars + " timeout 300 scanimage " + args +
                                   " 2>'" + errFile + "'",
                               &status);
    if (out) *out = o;
    if (err) *err = ReadFile(errFile);
    return status;
}

// Empty as long as no log file has been written.
std::string SaneEnv::DriverLog() const {
    return FileExists(dir_.path() + "/driver.log") ? ReadFile(dir_.path() + "/driver.log") : "";
}

}  // namespace vexo_test
