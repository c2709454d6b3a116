/* Process-wide record of fixed tuning values, read by index. */
#ifndef IMVA_PRODUCT_H
#define IMVA_PRODUCT_H

#include <cstdint>

namespace imva {

long GetProductSetting(const char* dataFile, const char* id, uint32_t index, void* output);
/* Resets the record to its defaults (body of the exported IdentifyProductSetting). */
long IdentifyProductSetting(const char* id, const char* dataFile, long* status);

}  // namespace imva

#endif
