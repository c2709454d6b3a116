# Small random black-and-white pages through the form-line export; seeds in
# corpus/formlines.
vexo_fuzzer(imva_formlines_export_fuzz SOURCES FormLinesFuzz.cpp LIBS imva_formlines_exports imva_flr imva_zek imva_core)
