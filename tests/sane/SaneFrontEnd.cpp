/*
 * Wraps one SANE handle and turns the C calls into strings, words and whole pages. Options are
 * addressed by name: each access looks up the index through Find and then uses it on the open
 * handle, so Open must have succeeded first. ScanOne reads a single page, and Batch repeats it and
 * ends the job with sane_cancel.
 */
#include "SaneFrontEnd.h"

#include <dlfcn.h>

#include <cstring>

namespace vexo_test {

SaneFrontEnd::SaneFrontEnd() {
    /* The image library leaves a block of its static set-up behind when it is
     * unloaded; kept loaded, the leak check sees only the backend's memory. */
    static void* keep = dlopen(IMVARA_SO_PATH, RTLD_LAZY | RTLD_NODELETE);
    (void)keep;
    SANE_Int version = 0;
    sane_init(&version, nullptr);
}

// The handle is closed before sane_exit, after which no handle may be used.
SaneFrontEnd::~SaneFrontEnd() {
    Close();
    sane_exit();
}

// The names are copied because the list belongs to the library and is valid only until the next
// such call; a null entry ends it.
std::vector<std::string> SaneFrontEnd::Devices() {
    const SANE_Device** list = nullptr;
    std::vector<std::string> names;
    if (sane_get_devices(&list, SANE_FALSE) != SANE_STATUS_GOOD || !list) return names;
    for (int i = 0; list[i]; ++i) names.push_back(list[i]->name);
    return names;
}

SANE_Status SaneFrontEnd::Open(const std::string& name) {
    Close();
    return sane_open(name.c_str(), &h_);
}

// Clearing the handle makes a second call do nothing, as when the destructor follows an explicit
// Close.
void SaneFrontEnd::Close() {
    if (h_) sane_close(h_);
    h_ = nullptr;
}

// Option 0 holds the option count, so the search starts at 1; the first null descriptor marks the
// end.
int SaneFrontEnd::Find(const std::string& option) const {
    for (int i = 1;; ++i) {
        const SANE_Option_Descriptor* d = sane_get_option_descriptor(h_, i);
        if (!d) return -1;
        if (d->name && option == d->name) return i;
    }
}

const SANE_Option_Descriptor* SaneFrontEnd::Descriptor(const std::string& option) const {
    int i = Find(option);
    return i < 0 ? nullptr : sane_get_option_descriptor(h_, i);
}

SANE_Status SaneFrontEnd::Set(const std::string& option, const std::string& value, SANE_Int* info) {
    int i = Find(option);
    if (i < 0) return SANE_STATUS_UNSUPPORTED;
    // The backend may write the value it really took back into the buffer, up to the option's
    // size. With size 32 and "Gray" the buffer has 32 + 4 + 1 = 37 bytes, enough for either
    // string.
    std::vector<char> buf(sane_get_option_descriptor(h_, i)->size + value.size() + 1);
    memcpy(buf.data(), value.c_str(), value.size() + 1);
    return sane_control_option(h_, i, SANE_ACTION_SET_VALUE, buf.data(), info);
}

SANE_Status SaneFrontEnd::SetWord(const std::string& option, SANE_Word value, SANE_Int* info) {
    int i = Find(option);
    if (i < 0) return SANE_STATUS_UNSUPPORTED;
    return sane_control_option(h_, i, SANE_ACTION_SET_VALUE, &value, info);
}

SANE_Status SaneFrontEnd::Press(const std::string& option, SANE_Int* info) {
    int i = Find(option);
    if (i < 0) return SANE_STATUS_UNSUPPORTED;
    // A button carries no value, hence the null pointer.
    return sane_control_option(h_, i, SANE_ACTION_SET_VALUE, nullptr, info);
}

// An unknown option gives an empty string, a refused read "?".
std::string SaneFrontEnd::GetString(const std::string& option) {
    int i = Find(option);
    if (i < 0) return "";
    std::vector<char> buf(sane_get_option_descriptor(h_, i)->size + 1, 0);
    if (sane_control_option(h_, i, SANE_ACTION_GET_VALUE, buf.data(), nullptr) != SANE_STATUS_GOOD) return "?";
    return buf.data();
}

SANE_Word SaneFrontEnd::GetWord(const std::string& option) {
    int i = Find(option);
    // Stays as the result when the option is unknown, so a test sees an unlikely number instead of
    // a plausible 0.
    SANE_Word w = -12345;
    if (i >= 0) sane_control_option(h_, i, SANE_ACTION_GET_VALUE, &w, nullptr);
    return w;
}

SANE_Status SaneFrontEnd::ScanOne(Page* page, SANE_Int chunk) {
    /* The backend answers a multi-feed in "Ask" mode with -3101, which is no SANE status. */
    const int started = sane_start(h_);
    if (started != SANE_STATUS_GOOD) return static_cast<SANE_Status>(started);
    SANE_Status st;
    // Asked after the start, when the parameters are exact and no longer an estimate.
    sane_get_parameters(h_, &page->params);
    page->data.clear();
    std::vector<SANE_Byte> buf(chunk);
    for (;;) {
        SANE_Int len = 0;
        st = sane_read(h_, buf.data(), chunk, &len);
        if (st == SANE_STATUS_EOF) return SANE_STATUS_GOOD;
        if (st != SANE_STATUS_GOOD) return st;
        // A read may deliver fewer bytes than asked for, so just len of them are kept; on a later
        // error the page holds what came before it.
        page->data.insert(page->data.end(), buf.begin(), buf.begin() + len);
    }
}

std::vector<Page> SaneFrontEnd::Batch(SANE_Status* end, int limit) {
    std::vector<Page> pages;
    for (int i = 0; i < limit; ++i) {
        Page p;
        SANE_Status st = ScanOne(&p);
        if (st != SANE_STATUS_GOOD) {
            *end = st;
            // Ends the job after a failed start or read too, an empty feeder included; the page
            // that failed is not returned.
            sane_cancel(h_);
            return pages;
        }
        pages.push_back(std::move(p));
    }
    *end = SANE_STATUS_GOOD;
    sane_cancel(h_);
    return pages;
}

}  // namespace vexo_test
