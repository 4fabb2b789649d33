# Minutes of generated stored answers through the frame parser and the
# upload assembler (ctest -L deep): about 15,000 seeds a second here.
add_deep_test(tst_stored_generated 10000000 generated)
