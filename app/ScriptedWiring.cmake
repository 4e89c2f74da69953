# The scripted conversation and the start-up shell as the composition root builds them into the
# scene, with the JSON line of a scripted line for the headless app.
companion_library(companion_scripted_wiring
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ScriptedWiring.cpp
  DEPS companion_scripted companion_shell companion_turn companion_speech companion_config
       companion_wizard_interface companion_ui companion_engine nlohmann_json::nlohmann_json)
