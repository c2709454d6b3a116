# The multi-document engine over small random pages in every option; seeds in
# corpus/mcd.
vexo_fuzzer(imva_mcd_page_fuzz SOURCES MultiCropDeskewFuzz.cpp LIBS imva_mcd imva_utils imva_core)
