# Small random pages through the crop-deskew engine's page corrections
# (corner and bad-column filling, the laminator cut, the corner triangles);
# seeds in corpus/pagefix.
vexo_fuzzer(imva_pagefix_corrections_fuzz SOURCES PageFixFuzz.cpp LIBS imva_cdc imva_core)
