# The start-up service components: connectivity, country lookup, sign-in, configuration and
# profile, cloud save.
companion_library(companion_config
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/CheckInternetConnectionService.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CloudSaveManager.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ConfigurationManager.cpp
    ${CMAKE_CURRENT_LIST_DIR}/GeoCountry.cpp
    ${CMAKE_CURRENT_LIST_DIR}/LoginScreen.cpp
    ${CMAKE_CURRENT_LIST_DIR}/UserAutheticationService.cpp
  DEPS companion_config_records companion_engine companion_ui companion_net companion_services companion_json
       companion_async companion_log)
