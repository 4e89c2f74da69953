# The desktop benchmarks draw with the front-end and run the app's scene; the idle soak opens the
# app's window. They need the desktop libraries and the test scene of tests/desktop.
foreach(name desktop_frame desktop_idle_rss)
  if(TARGET ${name})
    if(TARGET companion_desktop_app)
      target_link_libraries(${name} PRIVATE companion_desktop_app)
      target_compile_definitions(${name} PRIVATE COMPANION_PROFILE="${PROJECT_SOURCE_DIR}/app/data/profile.json")
    else()
      set_target_properties(${name} PROPERTIES EXCLUDE_FROM_ALL TRUE)
    endif()
  endif()
endforeach()
