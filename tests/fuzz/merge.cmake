# Small random sheets through the two-side merge (both sides cropped,
# deskewed, turned and laid out); seeds in corpus/merge.
vexo_fuzzer(imva_merge_twosides_fuzz SOURCES MergeTwoSidesFuzz.cpp LIBS imva_cdcs imva_cdc imva_com imva_core)
