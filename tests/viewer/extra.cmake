# The sanitizers make the largest workbooks too slow for the test's time limit.
if(SENSAVO_SANITIZE)
  target_compile_definitions(tst_import_data PRIVATE SENSAVO_SANITIZED)
endif()
