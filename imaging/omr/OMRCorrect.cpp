/* The OMR correction's flow: template, marks, the corner transform both
 * ways, the grid of confirmed marks and the cell warp onto a new page of
 * the template's size. */
#include "OMRCorrect.h"

#include <cstring>

#include "primitives/ImvaGeometry.h"
#include "core/ImvaMemory.h"
#include "OMRInternal.h"

namespace imva {
namespace {

// Refuses sizes that would be cut off in the allocator's 32-bit count. An empty request asks for
// one byte, so a null result can be read as failure.
void* Allocate(int64_t bytes, bool zero) {
    if (bytes < 0 || bytes > int64_t(UINT32_MAX)) return nullptr;
    return AllocateMemoryInternal(nullptr, uint32_t(bytes ? bytes : 1), zero ? kAllocZero : 0);
}

// Owns the working buffers, so every return of OMRCorrectMain releases them. The result page is
// not among them because it goes to the caller. The grid is released by FreeMemoryBlock since
// OMRBuildGrid takes it from AllocateMemory, while the others come from Allocate; each release
// must match its allocation.
struct Work {
    OMRTemplate tpl;
    uint8_t* analysis = nullptr;
    int32_t* labels = nullptr;
    OMRComponent* records = nullptr;
    OMRMark* marks = nullptr;
    OMRPoint* points = nullptr;
    double* coords = nullptr;
    OMRPoint* grid = nullptr;
    OMRPoint* gridOnPage = nullptr;

    ~Work() {
        OMRFreeTemplate(&tpl);
        FreeMemoryInternal(analysis);
        FreeMemoryInternal(labels);
        FreeMemoryInternal(records);
        FreeMemoryInternal(marks);
        FreeMemoryInternal(points);
        FreeMemoryInternal(coords);
        FreeMemoryBlock(grid);
        FreeMemoryInternal(gridOnPage);
    }
};

// Before the result page is allocated, ppDes must be passed as null: *ppDes then still holds
// whatever the caller left in it, and freeing that would be wrong.
long Fail(long* pStatus, long status, long result, uint8_t** ppDes) {
    *pStatus = status;
    if (ppDes != nullptr && *ppDes != nullptr) {
        FreeMemoryBlock(*ppDes);
        *ppDes = nullptr;
    }
    return result;
}

/* The template's corners must span an area, and its page must fit in memory. */
bool UsableTemplate(const OMRTemplate& t, int32_t bytes) {
    // The first four entries are read as the corners left top, right top, left bottom and right
    // bottom.
    if (t.sortCount < 4) return false;
    const OMRPoint *lt = &t.sort[0], *rt = &t.sort[1], *lb = &t.sort[2], *rb = &t.sort[3];
    if (lt->x == rt->x || lb->x == rb->x || lt->y == lb->y || rt->y == rb->y) return false;
    // A gray page of 65535 x 65535 takes 4294836225 bytes and just fits in 32 bits; a 3-byte page
    // of that size does not, hence the product test in 64 bits.
    return t.width >= 1 && t.height >= 1 && t.width <= 65535 && t.height <= 65535 &&
           int64_t(t.width) * t.height * bytes <= int64_t(UINT32_MAX);
}

// Points are paired by index, so both arrays must list the corners in the same order. Swapping the
// arguments gives the way back.
void Perspective(const OMRPoint* from, const OMRPoint* to, double h[9]) {
    ImvaPerspectiveMatrix(from[0].x, from[0].y, from[1].x, from[1].y, from[2].x, from[2].y, from[3].x, from[3].y,
                          to[0].x, to[0].y, to[1].x, to[1].y, to[2].x, to[2].y, to[3].x, to[3].y, h);
}

}  // namespace

long OMRCorrectMain(const uint8_t* pSrc, int32_t xRes, int32_t direction, int32_t pixel, int32_t line,
                    int32_t bytesPerLine, uint8_t** ppDes, uint32_t* pWidth, uint32_t* pHeight,
                    const char* templatePath, long* pStatus) {
    OMR_LOG("In \n");
    OMR_LOG("direction:%d, pixel:%d, line:%d, bytesperline:%d\n", direction, pixel, line, bytesPerLine);
    if (bytesPerLine < pixel || pixel < 0 || line < 0) return Fail(pStatus, -4003, -4002, nullptr);
    // Whole division ignores row padding smaller than the width: 1004 bytes for 1000 pixels is
    // gray, 7440 for 2480 is 3 bytes. A quotient of 2 is refused below.
    const int32_t samples = pixel > 0 && bytesPerLine / pixel > 1 ? bytesPerLine / pixel : 1;
    /* The warp knows gray and 3-byte colour pixels only. */
    if (samples != 1 && samples != 3) return Fail(pStatus, -1008, -4003, nullptr);
    const int32_t bytes = samples;
    *pStatus = 0;
    Work w;
    int read = OMRReadTemplate(templatePath, &w.tpl);
    // The size is reported before the result of the read is judged, so the caller can receive it
    // even when the call fails.
    if (w.tpl.width > 0) *pWidth = uint32_t(w.tpl.width);
    if (w.tpl.height > 0) *pHeight = uint32_t(w.tpl.height);
    if (read == -4008) return Fail(pStatus, -1040, -4008, nullptr);
    if (read == -4001) return Fail(pStatus, -1012, -4001, nullptr);
    if (read != 0) return Fail(pStatus, 0, -1, nullptr);
    if (!UsableTemplate(w.tpl, bytes)) return Fail(pStatus, -1024, -4002, nullptr);
    const int32_t W = w.tpl.width, H = w.tpl.height;

    /* The result, white where no cell reaches. */
    *ppDes = static_cast<uint8_t*>(AllocateMemory(nullptr, uint32_t(int64_t(W) * H * bytes), 0));
    if (*ppDes == nullptr) return Fail(pStatus, -1012, -4001, ppDes);
    std::memset(*ppDes, 255, size_t(W) * H * bytes);

    // Above 200 dpi the marks are sought at half size. A 2480 x 3508 page is analysed at 1240 x
    // 1754, with room for 2174960 / 8 + 2 = 271872 components.
    const bool half = xRes > 200;
    const int64_t aw = half ? pixel / 2 : pixel, ah = half ? line / 2 : line;
    const int64_t capacity = aw * ah / 8 + 2;
    w.analysis = static_cast<uint8_t*>(Allocate(aw * ah, true));
    w.labels = static_cast<int32_t*>(Allocate((aw + 2) * 4, true));
    w.records = static_cast<OMRComponent*>(Allocate(capacity * int64_t(sizeof(OMRComponent)), true));
    w.marks = static_cast<OMRMark*>(Allocate(capacity * int64_t(sizeof(OMRMark)), false));
    // The capacity is handed on as a 32-bit number, so one that does not fit is treated like
    // failed memory.
    if (!w.analysis || !w.labels || !w.records || !w.marks || capacity > INT32_MAX)
        return Fail(pStatus, -1012, -4001, ppDes);
    int32_t width = 0, height = 0;
    uint8_t threshold = 128;
    OMRMakeAnalysisImage(pSrc, pixel, line, bytesPerLine, samples, half, w.analysis, &width, &height, &threshold);
    const int32_t n = OMRFindMarks(w.analysis, w.labels, w.records, int32_t(capacity), width, height, threshold, half,
                                   w.tpl.minNumber, w.marks, int32_t(capacity));

    // Four places more than there are marks; the code below takes points[0] to points[3] as the
    // page's corners.
    w.points = static_cast<OMRPoint*>(Allocate((int64_t(n) + 4) * int64_t(sizeof(OMRPoint)), true));
    if (w.points == nullptr) return Fail(pStatus, -1012, -4001, ppDes);
    const int32_t count = OMRSortMarks(w.marks, n, w.points, n + 4);
    /* Without four distinct corner marks the transform has no solution. */
    bool distinct = count >= 8;
    // Compares each pair of corners; two that coincide would leave the projective transform
    // undetermined.
    for (int i = 0; i < 4 && distinct; ++i)
        for (int j = i + 1; j < 4; ++j)
            if (w.points[i].x == w.points[j].x && w.points[i].y == w.points[j].y) distinct = false;
    if (!distinct) return Fail(pStatus, -1024, -4002, ppDes);

    w.coords = static_cast<double*>(Allocate(int64_t(count) * 2 * int64_t(sizeof(double)), false));
    if (w.coords == nullptr) return Fail(pStatus, -1012, -4001, ppDes);
    // One block holds both coordinates, the x values first and the y values count places later.
    double* mappedX = w.coords;
    double* mappedY = w.coords + count;
    double toTemplate[9], toPage[9];
    // The page's marks are carried into template coordinates because OMRBuildGrid compares them
    // there with the template's own marks.
    Perspective(w.points, w.tpl.sort, toTemplate);
    for (int32_t i = 0; i < count; ++i)
        OMRTransform(toTemplate, w.points[i].x, w.points[i].y, &mappedX[i], &mappedY[i]);

    int32_t columns = 0;
    const int32_t g = OMRBuildGrid(W, H, mappedX, mappedY, count, w.tpl.sort, w.tpl.sortCount, &w.grid, &columns);
    // Fewer than four points cannot enclose a cell. A grid that could not be allocated also
    // arrives here, as 0.
    if (g < 4) return Fail(pStatus, -1009, -4005, ppDes);
    // The reverse transform finds where each grid point lies on the scan, as the warp fetches its
    // pixels from there.
    Perspective(w.tpl.sort, w.points, toPage);
    w.gridOnPage = static_cast<OMRPoint*>(Allocate(int64_t(g) * int64_t(sizeof(OMRPoint)), false));
    if (w.gridOnPage == nullptr) return Fail(pStatus, -1012, -4001, ppDes);
    for (int32_t i = 0; i < g; ++i) {
        double x, y;
        OMRTransform(toPage, w.grid[i].x, w.grid[i].y, &x, &y);
        w.gridOnPage[i] = {int32_t(x), int32_t(y)};
    }
    int32_t cols = g;
    // The grid is stored row by row, so the first step of more than 15 in y ends the first row.
    // With 20 points and the step at i = 5 there are 5 columns, 4 rows and 12 cells. Without a
    // step there is one row and nothing is warped.
    for (int32_t i = 1; i < g; ++i)
        if (w.grid[i].y - w.grid[i - 1].y > 15) {
            cols = i;
            break;
        }
    const int32_t rows = g / cols;
    for (int32_t c = 0; c + 1 < cols; ++c)
        for (int32_t r = 0; r + 1 < rows; ++r) {
            // The corner order, left top, right top, left bottom, right bottom, is what
            // OMRWarpCell takes its sides from.
            const int32_t k[4] = {r * cols + c, r * cols + c + 1, (r + 1) * cols + c, (r + 1) * cols + c + 1};
            const OMRPoint q[4] = {w.grid[k[0]], w.grid[k[1]], w.grid[k[2]], w.grid[k[3]]};
            const OMRPoint p[4] = {w.gridOnPage[k[0]], w.gridOnPage[k[1]], w.gridOnPage[k[2]], w.gridOnPage[k[3]]};
            // The pixel type is 2 for gray and 4 for 3-byte colour. Cells include their edges, so
            // a shared edge is written twice and the later cell stays.
            OMRWarpCell(pSrc, pixel, line, bytesPerLine, bytes == 1 ? 2 : 4, p, q, *ppDes, W, H);
        }
    OMR_LOG("out\n");
    return 0;
}

}  // namespace imva
