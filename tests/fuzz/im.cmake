# Arbitrary magnification reference files through the block reader; seeds
# in corpus/im.
vexo_fuzzer(imva_im_reference_fuzz SOURCES MagnificationReferenceFuzz.cpp LIBS imva_im imva_core)
