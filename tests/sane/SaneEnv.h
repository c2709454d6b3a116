/* A private SANE installation for one test: the backend, the test driver and
 * the image library in a temporary folder laid out as an install is, its own
 * configuration folders, home folder and driver settings, and the
 * environment that points Debian's SANE front-end library and scanimage at
 * it. */
#ifndef VEXO_TEST_SANEENV_H
#define VEXO_TEST_SANEENV_H

#include <map>
#include <string>

#include "TempDir.h"

namespace vexo_test {

class SaneEnv {
public:
    SaneEnv();
    /* One "key value" line of the test driver's settings. */
    void Driver(const std::string& key, const std::string& value);
    /* Serves the model with another driver library; the device list names
     * only that model, under the maker's vendor id and the product id. */
    void UseDriver(const std::string& library, const std::string& model, const std::string& productId = "2C73");
    /* Serves another build of the image library. */
    void UseImageLibrary(const std::string& library);
    /* Adds a model with its driver library to the device list. */
    void AddDriver(const std::string& library, const std::string& model, const std::string& productId);
    /* A network scanner entry in the service file with the serial number. */
    void NetworkScanner(const std::string& serial);
    /* Sets the environment of this process (for the in-process front end). */
    void Apply() const;
    /* The environment as a shell prefix, for commands; without the preload
     * of the sanitizer runtime for an instrumented command (the emulator). */
    std::string Prefix(bool preloadRuntime = true) const;
    /* Runs scanimage with the arguments; stdout into *out, stderr into *err;
     * `vars` adds "NAME=value" settings to its environment. */
    int Scanimage(const std::string& args, std::string* out, std::string* err = nullptr,
                  const std::string& vars = "") const;
    std::string DriverLog() const;
    const std::string& Home() const { return home_; }
    std::string Root() const { return dir_.path(); }
    std::string IccDir() const;

private:
    void WriteDriverConf() const;
    TempDir dir_;
    std::string lib_, home_, sysroot_, conf_;
    std::map<std::string, std::string> driver_;
};

}  // namespace vexo_test

#endif
