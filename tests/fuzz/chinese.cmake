# Small random glyph pages through the stroke votes for Chinese text; seeds
# in corpus/chinese.
vexo_fuzzer(imva_chinese_strokes_fuzz SOURCES ChineseStrokeFuzz.cpp LIBS imva_ao imva_core)
