# The ID-card reader library: its reply collector fed from bytes, its card
# text parsers and its photo door (seeds in corpus/idreader); the HID reader
# library's photo decode (corpus/hidreader).
if(TARGET fqx_core AND TARGET trm55_core)
  vexo_fuzzer(idreader_collector_fuzz SOURCES IdReaderCollectorFuzz.cpp LIBS fqx_core fqx_photo)
  vexo_fuzzer(idreader_text_fuzz SOURCES IdReaderTextFuzz.cpp LIBS fqx_core fqx_photo)
  vexo_fuzzer(idreader_getbmp_fuzz SOURCES IdReaderGetBmpFuzz.cpp LIBS fqx_core fqx_photo)
  vexo_fuzzer(hidreader_dewlt_fuzz SOURCES HidReaderDewltFuzz.cpp LIBS trm55_core trm55_photo)
endif()
