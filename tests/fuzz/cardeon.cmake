# The front library's reading of card answers: the BER-TLV toolkit, the
# depth-first search and the tag store's rules.
vexo_fuzzer(cardeon_tlv_fuzz
  SOURCES CardeonTlvFuzz.cpp ${PROJECT_SOURCE_DIR}/card/front/bank/TagStore.cpp
  LIBS cardeon_tlv)
target_include_directories(cardeon_tlv_fuzz PRIVATE ${PROJECT_SOURCE_DIR}/card/front/bank)

# The social-security driver's parsing of requests, TLV records and replies.
vexo_fuzzer(cardeon_sscard_fuzz
  SOURCES SsParseFuzz.cpp ${PROJECT_SOURCE_DIR}/card/front/sscard/ApduTransport.cpp
  LIBS cardeon_ssengine)
