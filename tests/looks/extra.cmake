# The row positions test reads whether the row header still knows them.
target_include_directories(tst_row_positions PRIVATE ${Qt5Widgets_PRIVATE_INCLUDE_DIRS})
