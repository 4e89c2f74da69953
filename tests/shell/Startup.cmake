# The start-up shell: the welcome panel (in the speak button's scene of the conversation tests) and
# the speech option lists.
companion_test(shell_startup_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/InitialTutorialTest.cpp ${CMAKE_CURRENT_LIST_DIR}/UIManagerTest.cpp
  DEPS companion_shell_startup companion_turn companion_test_doubles companion_test_support companion_engine
       companion_ui companion_log)
