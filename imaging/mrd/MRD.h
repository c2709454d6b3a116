/* The machine-readable-zone reader's result record, its life cycle, the
 * recognition database's life cycle and one detection. */
#ifndef IMVA_MRD_H
#define IMVA_MRD_H

#include <cstddef>
#include <cstdint>

#include "MRDNetwork.h"

namespace imva {

#pragma pack(push, 1)
struct MRDResultItem {
    uint32_t FieldCode;
    uint32_t Length;
    char* Text;
};
struct MRDNamePart {
    uint32_t Count;
    MRDResultItem* First;
};
struct MRDField {
    uint32_t Count;
    void* Entries;
};
/* The caller's record; the three buffers at the end are the library's
 * until MRDFreeMemory. */
struct MRDResult {
    uint8_t Reserved;
    void* Reserved1;
    uint32_t Reserved2;
    uint32_t FormKind;
    MRDField Fields[11]; /* Name, DocumentNumber, BirthDate, Sex, ExpiryDate, IssuingState, Nationality,
                            CardOptionalData, OptionalData, CardDocumentNumber, CheckedLine */
    MRDResultItem* Items;
    MRDNamePart* NameParts;
    char* Characters;
};
#pragma pack(pop)
#if UINTPTR_MAX == 0xFFFFFFFFFFFFFFFFu
static_assert(sizeof(MRDResult) == 173, "MRDResult is 173 bytes");
static_assert(offsetof(MRDResult, FormKind) == 13 && offsetof(MRDResult, Items) == 149 &&
                  offsetof(MRDResult, NameParts) == 157 && offsetof(MRDResult, Characters) == 165,
              "MRDResult offsets");
#else
/* A 32-bit build: the same members with 4-byte pointers. */
static_assert(sizeof(MRDResult) == 113, "MRDResult is 113 bytes (32-bit)");
static_assert(offsetof(MRDResult, FormKind) == 9 && offsetof(MRDResult, Items) == 101 &&
                  offsetof(MRDResult, NameParts) == 105 && offsetof(MRDResult, Characters) == 109,
              "MRDResult offsets (32-bit)");
#endif

constexpr uint32_t kMRDFormPassport = 6001, kMRDFormVisaA = 6002, kMRDFormVisaB = 6003, kMRDFormCard = 6004;

int32_t MRDDataInitialize(MRDResult* result);
int32_t MRDDataTerminal(MRDResult* result);
int32_t MRDDataRelease(MRDResult* result);
int32_t MRDFreeMemory(MRDResult* result);

/* Loads the 15 networks once (a later call with the database loaded
 * returns 0 at once); 0 or -8. Release unloads them. */
int32_t MRDDatabaseLoad(const char* path);
void MRDDatabaseRelease();
bool MRDDatabaseLoaded();
/* The database's place: "MRDAllDatabase" in the library's own folder. */
bool MRDDatabasePath(char* path, size_t size);

/* One detection: 0, -4005 without a database, -4002 no zone, or a
 * failure of the transform. The database is loaded at the first
 * detection, once per process. */
int32_t MRDDetectionMain(const uint8_t* image, uint32_t width, uint32_t height, uint16_t resolution, uint8_t scanMode,
                         MRDResult* result);

}  // namespace imva

#endif
