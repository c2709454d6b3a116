/* A small SANE client over Debian's front-end library: the test drives the
 * backend the way a front end does, through the dll loader. */
#ifndef VEXO_TEST_SANEFRONTEND_H
#define VEXO_TEST_SANEFRONTEND_H

#include <sane/sane.h>

#include <string>
#include <vector>

namespace vexo_test {

struct Page {
    SANE_Parameters params{};
    std::vector<uint8_t> data;
};

class SaneFrontEnd {
public:
    SaneFrontEnd();
    ~SaneFrontEnd();
    std::vector<std::string> Devices();
    SANE_Status Open(const std::string& name);
    void Close();
    int Find(const std::string& option) const;
    const SANE_Option_Descriptor* Descriptor(const std::string& option) const;
    SANE_Status Set(const std::string& option, const std::string& value, SANE_Int* info = nullptr);
    SANE_Status SetWord(const std::string& option, SANE_Word value, SANE_Int* info = nullptr);
    SANE_Status Press(const std::string& option, SANE_Int* info = nullptr);
    std::string GetString(const std::string& option);
    SANE_Word GetWord(const std::string& option);
    /* start + read to EOF; the status of the start or of the first failing read. */
    SANE_Status ScanOne(Page* page, SANE_Int chunk = 65536);
    /* Pages until a start fails; that status in *end. */
    std::vector<Page> Batch(SANE_Status* end, int limit = 100);
    SANE_Handle handle() const { return h_; }

private:
    SANE_Handle h_ = nullptr;
};

}  // namespace vexo_test

#endif
