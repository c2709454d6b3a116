# The driver interface library: the direct network link's receive path
# (greeting, reply headers, descriptors, split bulk-in) and the parsers of
# the scanner's inquiry and sense data; seeds in corpus/netlink and
# corpus/inquiry.
vexo_fuzzer(netlink_receive_fuzz SOURCES NetLinkReceiveFuzz.cpp LIBS ovrdrv_core ovrdrv_table)
vexo_fuzzer(inquiry_sense_fuzz SOURCES InquirySenseFuzz.cpp LIBS ovrdrv_core ovrdrv_table)
# The earlier build's JSON reader of the scanner service's device file;
# seeds in corpus/json.
vexo_fuzzer(json_lookup_fuzz SOURCES JsonLookupFuzz.cpp LIBS ovrdrv_earlier_core ovrdrv_earlier_table)
target_include_directories(json_lookup_fuzz PRIVATE ${PROJECT_SOURCE_DIR}/scanner/driver/earlier)
