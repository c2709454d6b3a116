# The driver interface library: the direct network link's receive path
# (greeting, reply headers, descriptors, split bulk-in) and the parsers of
# the scanner's inquiry and sense data; seeds in corpus/netlink and
# corpus/inquiry.
vexo_fuzzer(netlink_receive_fuzz SOURCES NetLinkReceiveFuzz.cpp LIBS ovrdrv_core ovrdrv_table)
vexo_fuzzer(inquiry_sense_fuzz SOURCES InquirySenseFuzz.cpp LIBS ovrdrv_core ovrdrv_table)
