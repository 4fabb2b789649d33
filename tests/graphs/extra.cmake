# The stored graphs again on a real X screen: Xvfb's 100 dpi gives the
# windows a pixel ratio of 1.04, and their layouts settle otherwise than
# on the offscreen platform.
add_test(NAME window_graphs_stored_on_xvfb
         COMMAND sh ${CMAKE_SOURCE_DIR}/tests/shell/under_xvfb.sh 1280x800 $<TARGET_FILE:tst_window_graphs>
                 stored_graph_shows_every_record)
set_tests_properties(window_graphs_stored_on_xvfb PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=xcb;SENSAVO_SOURCE_DIR=${CMAKE_SOURCE_DIR};SENSAVO_BINARY_DIR=${CMAKE_BINARY_DIR}"
    TIMEOUT 300)
