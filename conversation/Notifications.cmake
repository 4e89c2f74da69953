# The speak button's notification bubble.
companion_library(companion_notifications
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/SpeechButtonNotification.cpp
  DEPS companion_config companion_engine companion_ui companion_text companion_async companion_log)
