# The start-up shell: the first-run welcome panel and the speech option lists.
companion_library(companion_shell_startup
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/InitialTutorial.cpp ${CMAKE_CURRENT_LIST_DIR}/UIManager.cpp
  DEPS companion_turn companion_speech companion_config companion_languages companion_wizard_interface
       companion_ui companion_engine companion_async companion_log)
