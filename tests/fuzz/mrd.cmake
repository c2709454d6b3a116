# Random files through the machine-readable-zone database loader and the
# networks it accepts; seeds in corpus/mrd.
vexo_fuzzer(imva_mrd_database_fuzz SOURCES MrdDatabaseFuzz.cpp LIBS imva_mrd imva_core)
