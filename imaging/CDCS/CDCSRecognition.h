/* Recognition of the carrier sheet's printed pattern on the crop-deskew
 * engine's sample image of the current strip (the selected record set): the
 * cell-pattern sheets (types 1 and 2, 5, 6) and the bar sheets (types 3 and
 * 4). Each recogniser reports the type code (0 none), whether the sheet lies
 * turned over, the two end points of the pattern on its top line (sample
 * pixels) and the pattern height in inches, and moves the engine's top
 * border onto the pattern's top line. Null outputs are neither written nor
 * logged; the caller preloads them with the page's stored values. Status: 1
 * when the pass ran or was skipped, -9 when memory ran out. */
#ifndef CDCS_RECOGNITION_H
#define CDCS_RECOGNITION_H

namespace imva {

/* Types 1 and 2: mask 0 looks for type 1. */
int cdcsCSRecognition_T1T2(int nIsRetry, int nIsRearSide, int nIsDuplex, int CarrierSheetType, int* IsCarrierSheet,
                           int* IsCSInvert, int* CSLeftX, int* CSLeftY, int* CSRightX, int* CSRightY,
                           double* CSPtnHeight);
/* Type 5 (code 17). */
int cdcsCSRecognition_T5(int nIsRetry, int nIsRearSide, int nIsDuplex, int CarrierSheetType, int* IsCarrierSheet,
                         int* IsCSInvert, int* CSLeftX, int* CSLeftY, int* CSRightX, int* CSRightY,
                         double* CSPtnHeight);
/* Type 6 (code 32), the small sheet; the document size gates it. */
int cdcsCSRecognition_T6(int nIsRetry, int nIsRearSide, int nIsDuplex, int CarrierSheetType, double dDocWidthInch,
                         double dDocHeightInch, int* IsCarrierSheet, int* IsCSInvert, int* CheckIsBlackSheet,
                         int* CSLeftX, int* CSLeftY, int* CSRightX, int* CSRightY, double* CSPtnHeight);
/* Types 3 and 4, the solid bar; one pass, never turned over. */
int cdcsCSRecognition_T3T4(int nIsRearSide, int nIsDuplex, int CarrierSheetType, int* IsCarrierSheet,
                           int* IsCSInvert, int* CSLeftX, int* CSLeftY, int* CSRightX, int* CSRightY,
                           double* CSPtnHeight);

}  // namespace imva

#endif
