# `cmake --install build [--prefix DIR]`: the program, its desktop entry (with the "new window"
# action), its icon in the hicolor theme and the licence texts. The entry names the program by
# its full path under the prefix given at install time, so a prefix outside PATH still starts.
include(GNUInstallDirs)

set(TANDEMIX_DESKTOP_ID com.tovik.tandemix)
install(TARGETS tandemix RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/desktop/${TANDEMIX_DESKTOP_ID}.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/licenses/ DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tandemix)
install(FILES ${PROJECT_BINARY_DIR}/linked-libraries.txt DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tandemix)

# Written at install time, not configure time: --prefix may differ from CMAKE_INSTALL_PREFIX.
install(CODE "
  set(TANDEMIX_ENTRY_TEMPLATE \"${PROJECT_SOURCE_DIR}/desktop/${TANDEMIX_DESKTOP_ID}.desktop.in\")
  set(TANDEMIX_ENTRY_STAGED \"${PROJECT_BINARY_DIR}/install-staging/${TANDEMIX_DESKTOP_ID}.desktop\")
  set(TANDEMIX_BINDIR \"${CMAKE_INSTALL_BINDIR}\")
  set(TANDEMIX_APPLICATIONS_DIR \"${CMAKE_INSTALL_DATADIR}/applications\")
")
install(SCRIPT ${PROJECT_SOURCE_DIR}/cmake/install_desktop_entry.cmake)
