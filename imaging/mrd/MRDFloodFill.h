/* The object finder of the zone location: a two-pass labelling of the
 * 8-connected foreground of an 8-bit image that lists every component with
 * its bounding box and pixel count. */
#ifndef IMVA_MRD_FLOOD_FILL_H
#define IMVA_MRD_FLOOD_FILL_H

#include <cstdint>

namespace imva {

struct MRDObject {
    uint32_t id; /* the smallest provisional label of the component */
    uint32_t count;
    int32_t left, top, right, bottom; /* inclusive */
    int32_t width, height;
    MRDObject* previous;
    MRDObject* next;
};

struct MRDFloodFillContext {
    MRDObject* freeFirst;
    MRDObject* freeLast;
    MRDObject* objects; /* capacity records; record 0 is never an object */
    int32_t capacity;
    int32_t objectCount;
    MRDObject* listFirst;
    MRDObject* listLast;
    uint32_t* labels; /* per pixel: the object's id, 0 for background */
    int32_t width, height;
    uint32_t* equivalences;
    uint32_t* parents; /* per provisional label: the label graph as a forest */
    uint32_t* records; /* per component root: its object record */
};

/* Sizes the context for one page size: 0, or -4001 with everything freed. */
int32_t MRDFloodFillCreate(MRDFloodFillContext* context, int32_t width, int32_t height);
/* Labels the pixels with (pixel & mask) != 0; the objects found are
 * records 1 .. objectCount, in the raster order of their first run. */
void MRDFloodFillDetect(MRDFloodFillContext* context, const uint8_t* image, int32_t width, int32_t height,
                        uint8_t mask);
void MRDFloodFillDestroy(MRDFloodFillContext* context);

}  // namespace imva

#endif
