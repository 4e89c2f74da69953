# Speech input: the recognizer component with its microphone streaming, and the microphone chooser.
companion_library(companion_speech_recognition
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/MicrofonesController.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SpeechToText.cpp
  DEPS companion_speech companion_notifications companion_recognition_api companion_microphone companion_audio
       companion_config companion_ui companion_engine companion_text companion_async companion_log)
