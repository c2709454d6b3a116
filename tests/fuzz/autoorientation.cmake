# Small random pages through the orientation engine and export; seeds in
# corpus/autoorientation.
vexo_fuzzer(imva_autoorientation_export_fuzz SOURCES AutoOrientationFuzz.cpp
            LIBS imva_orientation_exports imva_ao imva_core)
