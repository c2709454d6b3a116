# The fingerprint library's package receive path: the serial package reader
# (GetPackageCom's work on a byte source) and the two unwrappers.
vexo_fuzzer(pelofinger_package_fuzz SOURCES PeloPackageFuzz.cpp LIBS pelofinger_core)
vexo_fuzzer(pelofinger_decode_fuzz SOURCES PeloDecodeFuzz.cpp LIBS pelofinger_core)
