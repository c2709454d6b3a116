/* The character networks of the machine-readable-zone reader: the database
 * file of 15 small networks (little-endian i32 and f64 blocks, each "cnn",
 * a reserved word, the layer count, the layers and a class table), its
 * validating loader, the forward pass and the classification of a
 * character box by one network or by the vote of a group of five. */
#ifndef IMVA_MRD_NETWORK_H
#define IMVA_MRD_NETWORK_H

#include <cstdint>

namespace imva {

constexpr uint32_t kMRDLayerConv = 0x1000;
constexpr uint32_t kMRDLayerPool = 0x2000;
constexpr uint32_t kMRDLayerFull = 0x4000;
constexpr uint32_t kMRDActLogistic = 1;
constexpr uint32_t kMRDActRelu = 2;
constexpr uint32_t kMRDActSoftmax = 4;
constexpr uint32_t kMRDPoolMax = 1;
constexpr int kMRDSlots = 15;

/* The alphabets of the three groups of five slots; class 0 is "nothing". */
constexpr const char* kMRDAlphabets[3] = {"?0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ<", "?0123456789<",
                                          "?ABCDEFGHIJKLMNOPQRSTUVWXYZ<"};

struct MRDLayer {
    uint32_t kind = 0;
    /* convolution: kernels, kernel rows and columns; pooling: mode, rows, columns */
    int32_t kernels = 0, kernelRows = 0, kernelCols = 0;
    uint32_t activation = 0, poolMode = 0;
    double* weights = nullptr;
    double* biases = nullptr;
    const double* input = nullptr;
    int32_t inRows = 0, inCols = 0, inChannels = 0, inSize = 0;
    double* output = nullptr;
    int32_t outRows = 0, outCols = 0, outChannels = 0, outSize = 0;
    MRDLayer* prev = nullptr;
    MRDLayer* next = nullptr;
};

struct MRDNetwork {
    MRDLayer* first = nullptr;
    MRDLayer* last = nullptr;
    uint32_t layerCount = 0;
    uint32_t* classes = nullptr;
};

/* Reads all 15 networks from the file; 0, -4001 (memory) or -4005 (no
 * file, or a file that is not a well-formed database: wrong magic, bad or
 * inconsistent dimensions, a first layer that does not take the 16 x 16
 * sample, more outputs than the slot's alphabet, short or over-long). On
 * failure every slot is left cleared. */
int32_t MRDReadNetworkFile(const char* path, MRDNetwork* slots);
/* MRDReadNetworkFile, with 0 or -8 and the log lines of the loader. */
int32_t MRDLoadAllNetworks(const char* path, MRDNetwork* slots);
void MRDFreeNetwork(MRDNetwork* network);

/* Forward pass over 256 inputs; the class is the first largest output
 * (0 for fewer than two outputs), the confidence its value. */
void MRDRunNetwork(const double* input, MRDNetwork* network, uint32_t* cls, double* confidence);
/* MRDRunNetwork over a feature vector; 0. */
int32_t MRDClassifyVector(const double* features, MRDNetwork* classifier, uint32_t* cls, double* score);

/* The 16 x 16 sample of a box (inclusive corners) of a gray image, each
 * cell / 255; cells outside the image (its last row and column included)
 * are white. */
void MRDSampleCharacter(const uint8_t* image, int32_t width, int32_t height, int32_t left, int32_t top,
                        int32_t right, int32_t bottom, double cells[256]);

/* Mode 1: the single network; modes 3, 4, 5: the vote of table slots
 * 0-4, 5-9 or 10-14 (candidates written only then). */
void MRDClassifyCharacter(const uint8_t* image, int32_t width, int32_t height, int32_t left, int32_t top,
                          int32_t right, int32_t bottom, uint32_t* cls, double* confidence, uint32_t classes[5],
                          double shares[5], uint32_t counts[5], uint32_t* distinct, MRDNetwork* single,
                          MRDNetwork* const* table, uint8_t mode);

}  // namespace imva

#endif
