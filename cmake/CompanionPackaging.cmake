# What `cmake --install` puts where, and the Debian package CPack makes of it (`make package`):
# the two programs in bin/, their manual pages (made from --help by help2man), the desktop entry and
# icon, the sample data in share/companion, and companion-backend's systemd unit and system user.
# The install does not build: `make package` builds the installed targets first, so that packaging
# never compiles the tests.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
set(packaging ${CMAKE_CURRENT_LIST_DIR}/packaging)

install(TARGETS companion companion-backend RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/app/data/profile.json ${PROJECT_BINARY_DIR}/bin/question.wav
        DESTINATION ${CMAKE_INSTALL_DATADIR}/companion)
install(FILES ${packaging}/companion.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${packaging}/companion.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

# The manual pages run the programs at build time (--help, --version).
find_program(COMPANION_HELP2MAN help2man)
if(COMPANION_HELP2MAN)
  set(pages)
  foreach(program IN ITEMS companion companion-backend)
    if(program STREQUAL "companion")
      set(name "hold-to-talk voice companion")
    else()
      set(name "the backend of the Companion app")
    endif()
    set(page ${PROJECT_BINARY_DIR}/share/man/man1/${program}.1.gz)
    add_custom_command(
      OUTPUT ${page}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/share/man/man1
      COMMAND ${COMPANION_HELP2MAN} --no-info --no-discard-stderr --section 1 --name ${name}
              --output ${PROJECT_BINARY_DIR}/share/man/man1/${program}.1 $<TARGET_FILE:${program}>
      COMMAND gzip -9nf ${PROJECT_BINARY_DIR}/share/man/man1/${program}.1
      DEPENDS ${program}
      COMMENT "Writing the manual page of ${program} from its --help"
      VERBATIM)
    list(APPEND pages ${page})
  endforeach()
  add_custom_target(companion_manpages ALL DEPENDS ${pages})
  install(FILES ${pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
else()
  add_custom_target(companion_manpages)
  message(STATUS "help2man is not installed: no manual pages (scripts/install-deps.sh run installs it)")
endif()

# companion-backend as a service: one instance (companion-backend.service) or several behind a load
# balancer (companion-backend@PORT.service, see deploy/README.md), as the system user of the
# sysusers.d entry, with its state in /var/lib/companion-backend.
configure_file(${packaging}/companion-backend.service.in ${PROJECT_BINARY_DIR}/systemd/companion-backend.service @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/deploy/systemd/companion-backend@.service.in
               ${PROJECT_BINARY_DIR}/systemd/companion-backend@.service @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/systemd/companion-backend.service ${PROJECT_BINARY_DIR}/systemd/companion-backend@.service
        DESTINATION lib/systemd/system)
install(FILES ${packaging}/companion-backend.sysusers DESTINATION lib/sysusers.d RENAME companion-backend.conf)

# The Debian package: build/<preset>/package/companion_<version>_<arch>.deb. Its library
# dependencies come from dpkg-shlibdeps; the data the programs read from other packages (the
# pocketsphinx model, the interface font, espeak-ng's voices) are named here.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME companion)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Companion developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "hold-to-talk voice companion")
set(CPACK_PACKAGE_DESCRIPTION
    "A virtual companion that you set up in a wizard and talk to by holding a speak button. It answers\n\
with a feeling, speaks with lip-sync and plays a matching animation. Runs offline with local speech\n\
engines and an in-process backend. Includes companion-backend, the backend as a service.")
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_OUTPUT_FILE_PREFIX ${PROJECT_BINARY_DIR}/package)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "pocketsphinx-en-us, fonts-dejavu-core, espeak-ng-data")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "alsa-utils")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${packaging}/postinst ${packaging}/prerm ${packaging}/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
