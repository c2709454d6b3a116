# The ID-card reader library: its reply collector fed from bytes, its card
# text parsers, its photo door and its decoder's steps (seeds in
# corpus/idreader); the HID reader library's photo decode (corpus/hidreader).
if(TARGET fqx_core AND TARGET trm55_core)
  vexo_fuzzer(idreader_collector_fuzz SOURCES IdReaderCollectorFuzz.cpp LIBS fqx_core fqx_photo)
  target_link_options(idreader_collector_fuzz PRIVATE -Wl,--wrap=Sleep)
  vexo_fuzzer(idreader_text_fuzz SOURCES IdReaderTextFuzz.cpp LIBS fqx_core fqx_photo)
  vexo_fuzzer(idreader_getbmp_fuzz SOURCES IdReaderGetBmpFuzz.cpp LIBS fqx_core fqx_photo)
  vexo_fuzzer(idreader_steps_fuzz SOURCES IdReaderStepsFuzz.cpp ${PROJECT_SOURCE_DIR}/tests/devices/idreader/StepDecode.cpp
              LIBS fqx_core fqx_photo)
  target_include_directories(idreader_steps_fuzz PRIVATE ${PROJECT_SOURCE_DIR}/tests/devices/idreader)
  vexo_fuzzer(hidreader_dewlt_fuzz SOURCES HidReaderDewltFuzz.cpp LIBS trm55_core trm55_photo)
endif()
