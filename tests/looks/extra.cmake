# The row positions test reads whether the row header still knows them.
target_include_directories(tst_row_positions PRIVATE ${Qt5Widgets_PRIVATE_INCLUDE_DIRS})
# It casts to the header's private class too (see SENSAVO_NO_VPTR).
target_compile_options(tst_row_positions PRIVATE ${SENSAVO_NO_VPTR})
# The Chinese texts test extracts the sources' texts as a translator would.
target_compile_definitions(tst_chinese_texts PRIVATE LUPDATE="$<TARGET_FILE:Qt5::lupdate>")
