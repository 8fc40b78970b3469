# The runtime folder's configuration file, and what `cmake --install` puts on the system: the program,
# its configuration and ROMs in share/vantrel, a desktop entry, the icon and the file types it opens.
include(GNUInstallDirs)
configure_file(${CMAKE_SOURCE_DIR}/resources/vantrel.config ${VANTREL_RUNTIME_DIR}/vantrel.config COPYONLY)

install(TARGETS vantrel RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_SOURCE_DIR}/resources/vantrel.config DESTINATION ${CMAKE_INSTALL_DATADIR}/vantrel)
install(DIRECTORY ${VANTREL_RUNTIME_DIR}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/vantrel
        FILES_MATCHING PATTERN "*.rom" PATTERN "*.dat" PATTERN "Trace" EXCLUDE)
# The desktop entry names the installed paths, so it is made at install time (cmake --install --prefix).
install(CODE "
  set(VANTREL_BINDIR \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
  set(VANTREL_DATADIR \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/vantrel\")
  set(entry \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/applications/vantrel.desktop\")
  message(STATUS \"Installing: \${entry}\")
  configure_file(\"${CMAKE_SOURCE_DIR}/resources/vantrel.desktop.in\" \"\${entry}\" @ONLY)
")
install(FILES ${CMAKE_SOURCE_DIR}/resources/vantrel.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${CMAKE_SOURCE_DIR}/resources/vantrel-mime.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages
        RENAME vantrel.xml)
