# The protocol library's frame receive path (collector, checks, APDU pieces).
vexo_fuzzer(telvane_frame_fuzz SOURCES TelvaneFrameFuzz.cpp LIBS telvane_frames telvane_apdu_pieces)
