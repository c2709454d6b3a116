/* The application's document writer: PDF and OFD documents from a list of
 * page images, optionally with the recognised text as an invisible layer
 * under every picture, and the recognition call with its picture
 * conversions. Make one on the stack for each call; it keeps only the note
 * of its last call on the text layer. */
#ifndef VEXO_APP_COMBINEIMAGE2PFDOROFD_H
#define VEXO_APP_COMBINEIMAGE2PFDOROFD_H

#include <QImage>
#include <QString>
#include <opencv2/core.hpp>

#include "OcrStruct.h"

class CombineImage2PFDOrOFD {
public:
    /* images: paths joined by "|". 1 written; 0 no page or the output cannot
     * be written; -1 the output folder cannot be created; -2 an input does
     * not exist; -3 an input's extension is not JPG, JPEG, PNG, BMP, TIF or
     * TIFF. An existing output is replaced only once the new one is complete. */
    int Images2PDF(const QString& images, const QString& pdfSavePath, bool ocr);
    /* imageFilesList: paths joined by "|". 1 written; 0 a part, a copy or the
     * package cannot be written; -1 an input does not exist. */
    int Images2OFD(const QString& imageFilesList, const QString& ofdFileName, bool ocr);
    /* Why the last call wrote its document without the text layer it was
     * asked for (no recognition models, no text-layer font); empty when
     * the layer was written or not asked for. The writers go on without
     * the layer in these cases and log the reason. */
    QString TextLayerLeftOut() const { return textLayerLeftOut; }

    /* The text of a picture, from the models in the application's "models"
     * folder; an empty result when they are missing. */
    OcrResult OcrImage(const QImage& image);
    OcrResult OcrImage(const QString& filePath);
    /* Gives OpenCV's process-wide thread pool the recognition's thread count.
     * Call it at start-up, before any thread that uses OpenCV runs. */
    static void SetUpRecognitionThreads();

    /* Indexed 8-bit -> 1 channel and 32-bit -> 4 channels over the picture's
     * pixels (valid while it lives); 24-bit RGB -> a 3-channel BGR copy; any
     * other format -> an empty matrix. */
    static cv::Mat QImageToMat(const QImage& image);
    /* 1 channel -> indexed grey, 3 channels (BGR) -> 24-bit RGB, 4 -> ARGB;
     * always a copy; any other type -> an empty picture. */
    static QImage Mat2QImage(const cv::Mat& mat);

private:
    /* Whether a text layer can be written: the font and the models are
     * there. Notes and logs why not. */
    bool TextLayerReady();

    QString textLayerLeftOut;
};

#endif
