# The spoken turn: the speak button and the conversation controller.
companion_library(companion_turn
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/ConversationController.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SpeechButton.cpp
  DEPS companion_conversation companion_notifications companion_speech companion_speech_recognition companion_config
       companion_engine companion_ui companion_async companion_log)
