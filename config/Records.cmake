# The configuration records the app and companion-backend share: plain headers with their JSON form.
add_library(companion_config_records INTERFACE)
target_include_directories(companion_config_records INTERFACE ${PROJECT_SOURCE_DIR})
target_link_libraries(companion_config_records INTERFACE companion_json companion_conversation_records)
