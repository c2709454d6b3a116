# Arbitrary template texts through the OMR template reader; seeds in
# corpus/omr.
vexo_fuzzer(imva_omr_template_fuzz SOURCES OmrTemplateFuzz.cpp LIBS imva_omr imva_core)
