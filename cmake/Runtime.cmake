# The runtime folder's configuration file, and what `cmake --install` puts on the system: the program,
# its configuration and ROMs in share/vantrel, a desktop entry, the icon and the file types it opens.
include(GNUInstallDirs)
configure_file(${CMAKE_SOURCE_DIR}/resources/vantrel.config ${VANTREL_RUNTIME_DIR}/vantrel.config COPYONLY)

set(VANTREL_INSTALL_DATADIR ${CMAKE_INSTALL_FULL_DATADIR}/vantrel)
configure_file(${CMAKE_SOURCE_DIR}/resources/vantrel.desktop.in ${CMAKE_BINARY_DIR}/vantrel.desktop @ONLY)

install(TARGETS vantrel RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_SOURCE_DIR}/resources/vantrel.config DESTINATION ${CMAKE_INSTALL_DATADIR}/vantrel)
install(DIRECTORY ${VANTREL_RUNTIME_DIR}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/vantrel
        FILES_MATCHING PATTERN "*.rom" PATTERN "*.dat" PATTERN "Trace" EXCLUDE)
install(FILES ${CMAKE_BINARY_DIR}/vantrel.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/resources/vantrel.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${CMAKE_SOURCE_DIR}/resources/vantrel-mime.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages
        RENAME vantrel.xml)
