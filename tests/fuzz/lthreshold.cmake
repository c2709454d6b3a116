# The dynamic threshold's export over small random pages in every layout;
# seeds in corpus/lthreshold.
vexo_fuzzer(imva_lthreshold_page_fuzz SOURCES LThresholdPageFuzz.cpp LIBS imva_bw_exports imva_lthreshold imva_bp imva_core)
