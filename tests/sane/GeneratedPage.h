/* The generated page the pipeline tests scan: a document of 3.9 by 4.8
 * inches with text, turned 2 degrees, on a backing across a scan of 4.41
 * by 5.5 inches (a width in pixels that is odd), written as a binary PNM for
 * the test driver's "page_file". */
#ifndef VEXO_TEST_GENERATEDPAGE_H
#define VEXO_TEST_GENERATEDPAGE_H

#include <cstdio>
#include <string>

#include "ScanGenerator.h"

namespace vexo_test {

/* False when the file cannot be written; the page's size in pixels into *width and *height. */
inline bool WriteGeneratedPage(const std::string& path, scangen::Backing backing, int* width, int* height) {
    scangen::PageSpec spec;
    spec.angle = 2.0;
    spec.backing = backing;
    spec.text = true;
    spec.scanWidth = 4.41, spec.scanHeight = 5.5;
    spec.docWidth = 3.9, spec.docHeight = 4.8;
    spec.centreX = 2.2, spec.centreY = 2.75;
    const scangen::Page page = scangen::Render(spec);
    *width = page.width, *height = page.height;
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) return false;
    fprintf(f, "P6\n%d %d\n255\n", page.width, page.height);
    bool ok = true;
    for (int y = 0; y < page.height && ok; ++y)
        ok = fwrite(&page.pixels[size_t(y) * page.stride], 1, size_t(page.width) * 3, f) == size_t(page.width) * 3;
    return fclose(f) == 0 && ok;
}

}  // namespace vexo_test

#endif
