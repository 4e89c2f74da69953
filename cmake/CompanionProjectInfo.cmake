# The project's version and install folders as the programs see them: the generated ProjectInfo.h
# (target companion_project_info), and the sample data staged in the build tree's share/companion,
# where the programs in bin/ look first, as they do when installed.
include(GNUInstallDirs)
set(COMPANION_INSTALLED_DATA_DIR ${CMAKE_INSTALL_FULL_DATADIR}/companion)
configure_file(${CMAKE_CURRENT_LIST_DIR}/ProjectInfo.h.in ${PROJECT_BINARY_DIR}/generated/ProjectInfo.h @ONLY)
add_library(companion_project_info INTERFACE)
target_include_directories(companion_project_info INTERFACE ${PROJECT_BINARY_DIR}/generated)

configure_file(${PROJECT_SOURCE_DIR}/app/data/profile.json ${PROJECT_BINARY_DIR}/share/companion/profile.json COPYONLY)
