# Small random pages through PatchCode, reading and creating; seeds in
# corpus/patchcode.
vexo_fuzzer(imva_patchcode_export_fuzz SOURCES PatchCodeFuzz.cpp LIBS imva_recognition_exports imva_pcr imva_idcard imva_core)
