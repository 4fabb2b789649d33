# The sanitizers make the largest workbooks too slow for the test's time limit.
if(SENSAVO_SANITIZE)
  target_compile_definitions(tst_import_data PRIVATE SENSAVO_SANITIZED)
endif()
# The exports again on a 1280 x 800 X screen, where the viewer's texts and
# columns are judged as the operator gets them.
add_test(NAME window_exports_in_viewer_1280x800
         COMMAND sh ${CMAKE_SOURCE_DIR}/tests/shell/under_xvfb.sh 1280x800 $<TARGET_FILE:tst_window_exports_in_viewer>)
set_tests_properties(window_exports_in_viewer_1280x800 PROPERTIES
    ENVIRONMENT "SENSAVO_SOURCE_DIR=${CMAKE_SOURCE_DIR};SENSAVO_BINARY_DIR=${CMAKE_BINARY_DIR}"
    TIMEOUT 300)
# The records again in zones east and west of UTC: a record's time 0 is
# written as each zone's clock read it, and another zone's may not read here.
foreach(zone Asia/Shanghai America/New_York)
  string(REPLACE "/" "_" name ${zone})
  add_test(NAME viewer_records_${name} COMMAND tst_viewer_records)
  set_tests_properties(viewer_records_${name} PROPERTIES
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;TZ=${zone}" TIMEOUT 120)
endforeach()
# The number domain in every layout, minutes of seeds.
add_deep_test(tst_viewer_numbers 3000 generated)
