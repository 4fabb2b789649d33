# Window fit on real screen sizes: the same test under Xvfb at each size.
add_executable(xvfb_screen_fit ${CMAKE_CURRENT_LIST_DIR}/xvfb_screen_fit.cpp)
target_link_libraries(xvfb_screen_fit PRIVATE testkit sensavo_core sensavo_res hidsim Qt5::Test)
foreach(size 1280x800 1024x768)
  add_test(NAME screen_fit_${size}
           COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/under_xvfb.sh ${size} $<TARGET_FILE:xvfb_screen_fit>)
  set_tests_properties(screen_fit_${size} PROPERTIES
      ENVIRONMENT "SENSAVO_SOURCE_DIR=${CMAKE_SOURCE_DIR};SENSAVO_BINARY_DIR=${CMAKE_BINARY_DIR}"
      TIMEOUT 300)
endforeach()

# Alarm sounds on a real sound server: beside a PulseAudio daemon of the
# test's own, through Qt's PulseAudio backend and through ALSA's default
# device; and with no device at all.
add_executable(alarm_beeps ${CMAKE_CURRENT_LIST_DIR}/alarm_beeps.cpp)
target_link_libraries(alarm_beeps PRIVATE testkit sensavo_core sensavo_res hidsim Qt5::Test Qt5::Multimedia)
foreach(route pulse alsa)
  # What the program does: a playback for every alarm reading.
  add_test(NAME alarm_beeps_${route}
           COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/under_pulse.sh $<TARGET_FILE:alarm_beeps>
                   every_alarm_reading_starts_a_stream alarm_streams_carry_name_and_role)
  set_tests_properties(alarm_beeps_${route} PROPERTIES
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;SENSAVO_AUDIO_ROUTE=${route};SENSAVO_SOURCE_DIR=${CMAKE_SOURCE_DIR};SENSAVO_BINARY_DIR=${CMAKE_BINARY_DIR}"
      TIMEOUT 120)
  # What is heard: judged where the host keeps pace, otherwise skipped with
  # the reason. Alone, so that it keeps pace as often as the host allows.
  add_test(NAME alarm_beeps_${route}_heard
           COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/under_pulse.sh $<TARGET_FILE:alarm_beeps> every_alarm_reading_is_heard)
  set_tests_properties(alarm_beeps_${route}_heard PROPERTIES
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;SENSAVO_AUDIO_ROUTE=${route};SENSAVO_SOURCE_DIR=${CMAKE_SOURCE_DIR};SENSAVO_BINARY_DIR=${CMAKE_BINARY_DIR}"
      SKIP_REGULAR_EXPRESSION "SKIP +: alarm_beeps::every_alarm_reading_is_heard"
      RUN_SERIAL TRUE
      TIMEOUT 120)
endforeach()
add_test(NAME alarm_sound_no_device COMMAND $<TARGET_FILE:alarm_beeps>)
set_tests_properties(alarm_sound_no_device PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;SENSAVO_AUDIO_ROUTE=none;SENSAVO_SOURCE_DIR=${CMAKE_SOURCE_DIR};SENSAVO_BINARY_DIR=${CMAKE_BINARY_DIR}"
    TIMEOUT 120)
