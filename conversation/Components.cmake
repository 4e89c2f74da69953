# The conversation components: the chat generator and the backend chat client.
companion_library(companion_conversation
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/ChatGenerator.cpp
    ${CMAKE_CURRENT_LIST_DIR}/OpenAI.cpp
  DEPS companion_conversation_records companion_config companion_config_records companion_engine companion_ui
       companion_net companion_regex companion_text companion_json companion_async companion_log)
