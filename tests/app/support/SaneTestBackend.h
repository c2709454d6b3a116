/* A private SANE configuration for one test process: the real SANE loader
 * reads dll.conf and test.conf from a temporary folder, so that Debian's
 * "test" backend, or the relay over it (fixtures/sane-relay), serves the
 * scanner front end. Make it before sane_init; a later one rewrites the
 * same folder, which the loader keeps for the whole process. */
#ifndef VEXO_TEST_APP_SANETESTBACKEND_H
#define VEXO_TEST_APP_SANETESTBACKEND_H

#include <string>
#include <vector>

namespace vexo_app_test {

class SaneTestBackend {
public:
    /* backend: "test" or "relay"; testConf: lines of test.conf, after one
     * device and a 50 dpi, 80 x 100 mm page. */
    explicit SaneTestBackend(const std::string& backend, const std::vector<std::string>& testConf = {});

    /* The relay's log, one entry per line. */
    std::vector<std::string> Log() const;
    /* The log's "set NAME=VALUE STATUS" entries, without "set ". */
    std::vector<std::string> Sets() const;
    std::string dir() const;
};

}  // namespace vexo_app_test

#endif
