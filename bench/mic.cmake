# The microphone streaming benchmarks link the speech-input component; the physics step one also
# drives it with the test doubles, and is left out of builds without them.
if(TARGET mic_conversion AND TARGET companion_speech_recognition)
  target_link_libraries(mic_conversion PRIVATE companion_speech_recognition)
endif()
if(TARGET mic_physics_step)
  if(TARGET companion_speech_recognition AND TARGET companion_test_doubles_recognition AND TARGET companion_test_doubles)
    target_link_libraries(mic_physics_step PRIVATE companion_speech_recognition companion_test_doubles_recognition
                                                   companion_test_doubles)
  else()
    set_target_properties(mic_physics_step PROPERTIES EXCLUDE_FROM_ALL TRUE)
  endif()
endif()
