# The port list under UBSan, unoptimised so its locals live on the stack.
add_executable(port_list_sanitized
    ${CMAKE_CURRENT_LIST_DIR}/port_list_sanitized.cpp
    ${CMAKE_SOURCE_DIR}/src/usart_interface/port_list.cpp)
target_include_directories(port_list_sanitized PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/src/usart_interface)
target_compile_options(port_list_sanitized PRIVATE -O0 -fsanitize=undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
target_link_options(port_list_sanitized PRIVATE -fsanitize=undefined)
target_link_libraries(port_list_sanitized PRIVATE Qt5::Core Qt5::SerialPort Qt5::Test)
add_test(NAME port_list_sanitized COMMAND port_list_sanitized)
set_tests_properties(port_list_sanitized PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1"
    TIMEOUT 120)

# Minutes of seeds for the serial line's generators (ctest -L deep): the
# receiver at the byte level, and the link over a pseudo-terminal.
add_deep_test(tst_serial_line_generated 800000 generated)
add_deep_test(tst_usart_interface 3000 generated_over_a_port)
