/* The start both camera page finders share: the input checks and the
 * orientation analysis of the whole photograph. */
#include <omp.h>

#include <exception>
#include <system_error>
#include <thread>

#include "AO/AOPreprocess.h"
#include "AO/AOSpareThread.h"
#include "CropDeskewForCamera.h"
#include "core/ImvaDebug.h"

namespace imva {

int32_t CDFCOrientPage(const char* src, const char* name, const uint8_t* source, int32_t W, int32_t H,
                       uint16_t resolution, uint8_t** output, const NIDATA* data, double* degree) {
    if (W == 0 || H == 0) {
        MDBG(1, "", "", "[%s:%d] %s out(W or H value Error!): \n", src, __LINE__, src);
        return kCDFCNullResult;
    }
    MDBG(1, "", "", "[%s:%d] iH=%d iW=%d usR=%d \n", src, __LINE__, H, W, resolution);
    const uint8_t bits = data->InImage.BitsPerPixel;
    const bool colour = (data->InImage.ScanMode & 0x7f) == 4;
    /* The orientation analysis reads the pixels as ScanMode says: it must
     * agree with the depth, or the source would be read past its end. */
    if (W < 0 || H < 0 || !source || !output || (bits != 8 && bits != 24) || (bits == 24) != colour) {
        MDBG(1, "", "", "\n<=Out %s <CropDeskewForCamera>(Input mode is not support!)\n[%s:%d]  \n", name, src,
             __LINE__);
        return kCDFCUnsupported;
    }
    const int32_t status = AOP_Main(source, W, H, resolution, colour ? 4 : 2, W >> 3, 0, 1,
                                    AOArea{0, 0, W - 1, H - 1}, AOArea{0, 0, 0, 0}, degree);
    MDBG(1, "", "", "[%s:%d] AODegree=%d \n", src, __LINE__, int(*degree));
    if (status != 0) MDBG(1, "", "", "[%s:%d] %s out(AOP_Main fail! Error:%d): \n", src, __LINE__, src, status);
    return status;
}

bool CDFCOrientPageBeside(const char* src, const char* name, const uint8_t* source, int32_t W, int32_t H,
                          uint16_t resolution, uint8_t** output, NIDATA* data, double* degree,
                          const std::function<int32_t(NIDATA*)>& prepare, int32_t* status, int32_t* prepared) {
    const uint8_t bits = data->InImage.BitsPerPixel;
    const bool accepted = W > 0 && H > 0 && source && output && (bits == 8 || bits == 24) &&
                          (bits == 24) == ((data->InImage.ScanMode & 0x7f) == 4);
    NIDATA copy = *data;
    /* What the preparation throws reaches the caller as from a plain call. */
    std::exception_ptr thrown;
    /* Once the preparation is done, its thread recognises windows of the
     * analysis too, until the analysis ends. */
    AOSpareThread spare;
    std::thread helper;
    if (ImvaDebugWord() == 0 && accepted && omp_get_max_threads() > 1) {
        try {
            helper = std::thread([&] {
                omp_set_num_threads(1);
                try {
                    *prepared = prepare(&copy);
                } catch (...) {
                    thrown = std::current_exception();
                }
                spare.Serve();
            });
        } catch (const std::system_error&) {
        }
    }
    const bool beside = helper.joinable();
    /* The helper takes one of the threads the run may use: the analysis
     * gets the others. Its team (the calling thread and a helper for each
     * thread it may use) is then as large as the teams after it, and
     * libgomp need not let a thread of its pool go between them; letting
     * one go right after the analysis was seen to hold up the next teams
     * by whole milliseconds. */
    const int32_t threads = omp_get_max_threads();
    if (beside) omp_set_num_threads(threads - 1);
    try {
        const AOSpareThread::Lend lent(beside ? &spare : nullptr);
        *status = CDFCOrientPage(src, name, source, W, H, resolution, output, data, degree);
    } catch (...) {
        if (beside) {
            omp_set_num_threads(threads);
            spare.Close();
            helper.join();
        }
        throw;
    }
    if (beside) omp_set_num_threads(threads);
    if (beside) {
        spare.Close();
        helper.join();
        if (thrown) std::rethrow_exception(thrown);
        *data = copy;
    }
    return beside;
}

}  // namespace imva
