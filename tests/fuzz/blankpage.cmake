# Small random pages through the blank-page exports and the Group 4 coder;
# seeds in corpus/blankpage.
vexo_fuzzer(imva_blankpage_export_fuzz SOURCES BlankPageFuzz.cpp LIBS imva_blank_exports imva_bp imva_core)
