# Small random pages and random hole boxes through the punch-hole exports;
# seeds in corpus/punchhole.
vexo_fuzzer(imva_punchhole_export_fuzz SOURCES PunchHoleFuzz.cpp LIBS imva_punchhole_exports imva_phr imva_core)
