# The photo decoder's entry point over arbitrary messages; seeds in corpus/welkor.
vexo_fuzzer(welkor_unpack_fuzz SOURCES WelkorUnpackFuzz.cpp LIBS welkor_core)
