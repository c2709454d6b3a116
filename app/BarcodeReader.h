/* Reads the barcodes of an image file. */
#ifndef VEXO_APP_BARCODEREADER_H
#define VEXO_APP_BARCODEREADER_H

#include <QString>

/* The data of every symbol found, in the reader's order, joined by "|";
 * "0" when the file cannot be read or holds no barcode. */
QString ReadBarcodeText(const QString& path);

#endif
