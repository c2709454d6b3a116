# The desktop application's handling of outside text.
if(TARGET vexo_app)
  vexo_fuzzer(app_outside_text_fuzz SOURCES ${PROJECT_SOURCE_DIR}/tests/app/fuzz/OutsideTextFuzz.cpp LIBS vexo_app)
endif()
