# The front library's reading of card answers: the BER-TLV toolkit, the
# depth-first search and the tag store's rules.
vexo_fuzzer(cardeon_tlv_fuzz
  SOURCES CardeonTlvFuzz.cpp ${PROJECT_SOURCE_DIR}/card/front/bank/TagStore.cpp
  LIBS cardeon_tlv)
target_include_directories(cardeon_tlv_fuzz PRIVATE ${PROJECT_SOURCE_DIR}/card/front/bank)
