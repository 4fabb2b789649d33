# The stored graphs again on a real X screen: Xvfb's 100 dpi gives the
# windows a pixel ratio of 1.04, and their layouts settle otherwise than
# on the offscreen platform.
add_test(NAME window_graphs_stored_on_xvfb
         COMMAND sh ${CMAKE_SOURCE_DIR}/tests/shell/under_xvfb.sh 1280x800 $<TARGET_FILE:tst_window_graphs>
                 stored_graph_shows_every_record)
set_tests_properties(window_graphs_stored_on_xvfb PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=xcb;SENSAVO_SOURCE_DIR=${CMAKE_SOURCE_DIR};SENSAVO_BINARY_DIR=${CMAKE_BINARY_DIR}"
    TIMEOUT 300)

# The window generators in other time zones too (rows show local time):
# zones without summer time in the readings' years, one a half-hour off.
add_test(NAME generated_windows_kolkata COMMAND tst_generated_windows kq285 kq257 kq186 findings)
add_test(NAME generated_kq240_sao_paulo COMMAND tst_generated_kq240)
set_tests_properties(generated_windows_kolkata PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;TZ=Asia/Kolkata" LABELS slow TIMEOUT 300)
set_tests_properties(generated_kq240_sao_paulo PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;TZ=America/Sao_Paulo" LABELS slow TIMEOUT 300)

# `ctest -L deep`: every window generator with many seeds, one test a
# model so that -j4 runs them side by side.
foreach(fn kq285 kq174 kq186 kq263 kq278 kq291 kq257)
  add_deep_test(tst_generated_windows 200 ${fn} NAME tst_generated_windows_${fn}_deep)
endforeach()
foreach(fn kq240 kq2401 kq2402)
  add_deep_test(tst_generated_kq240 200 ${fn} NAME tst_generated_kq240_${fn}_deep)
endforeach()
set_tests_properties(tst_generated_windows_kq285_deep tst_generated_windows_kq257_deep PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;SENSAVO_SEEDS=200;TZ=Asia/Shanghai;QTEST_FUNCTION_TIMEOUT=3500000")
