/* sane_page_then_exit DEVICE [OPTION=VALUE]...: a front end that dies after
 * one page. It opens the scanner, sets the options (text, number, fixed
 * point or yes/no, by the option's type), reads one page to its end and
 * leaves with _exit, without sane_cancel or sane_close, as a front end that
 * is killed after a page does. Exit status 0 after the page, 2 when the
 * scanner cannot be opened, an option cannot be set or the page fails. */
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "SaneFrontEnd.h"

using vexo_test::SaneFrontEnd;

namespace {

SANE_Status SetOption(SaneFrontEnd& fe, const std::string& name, const std::string& value) {
    const SANE_Option_Descriptor* d = fe.Descriptor(name);
    if (!d) return SANE_STATUS_UNSUPPORTED;
    switch (d->type) {
    case SANE_TYPE_STRING: return fe.Set(name, value);
    case SANE_TYPE_BOOL: return fe.SetWord(name, value == "yes" ? SANE_TRUE : SANE_FALSE);
    case SANE_TYPE_FIXED: return fe.SetWord(name, SANE_FIX(std::atof(value.c_str())));
    default: return fe.SetWord(name, std::atoi(value.c_str()));
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: sane_page_then_exit DEVICE [OPTION=VALUE]...\n");
        return 2;
    }
    SaneFrontEnd fe;
    if (fe.Open(argv[1]) != SANE_STATUS_GOOD) {
        std::fprintf(stderr, "cannot open %s\n", argv[1]);
        return 2;
    }
    for (int i = 2; i < argc; ++i) {
        const std::string item = argv[i];
        const size_t eq = item.find('=');
        if (eq == std::string::npos || SetOption(fe, item.substr(0, eq), item.substr(eq + 1)) != SANE_STATUS_GOOD) {
            std::fprintf(stderr, "cannot set %s\n", argv[i]);
            return 2;
        }
    }
    vexo_test::Page page;
    const SANE_Status st = fe.ScanOne(&page);
    std::fprintf(stderr, "page of %zu bytes: %s\n", page.data.size(), sane_strstatus(st));
    _exit(st == SANE_STATUS_GOOD ? 0 : 2);
}
