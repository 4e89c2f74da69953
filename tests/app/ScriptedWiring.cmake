# The scripted conversation and the start-up shell wired into the spoken-turn scene.
if(TARGET companion_scripted_wiring)
  companion_test(app_scripted_wiring_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/ScriptedWiringTest.cpp
    DEPS companion_scripted_wiring companion_test_doubles companion_test_doubles_recognition
         companion_test_doubles_speech companion_test_support)
endif()
