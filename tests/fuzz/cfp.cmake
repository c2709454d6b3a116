# Small random strips of continuous form paper through the export's front:
# random formats, widths, schedules and paper settings; seeds in corpus/cfp.
vexo_fuzzer(imva_cfp_formpaper_fuzz SOURCES ContFormPaperFuzz.cpp LIBS imva_cfp imva_com imva_core)
