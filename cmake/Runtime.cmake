# The runtime folder's configuration file, and what `cmake --install` puts on the system: the program,
# its configuration and ROMs in share/vantrel, a desktop entry, the icon and the file types it opens.
include(GNUInstallDirs)
configure_file(${CMAKE_SOURCE_DIR}/resources/vantrel.config ${VANTREL_RUNTIME_DIR}/vantrel.config COPYONLY)

install(TARGETS vantrel RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_SOURCE_DIR}/resources/vantrel.config DESTINATION ${CMAKE_INSTALL_DATADIR}/vantrel)
install(DIRECTORY ${VANTREL_RUNTIME_DIR}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/vantrel
        FILES_MATCHING PATTERN "*.rom" PATTERN "*.dat" PATTERN "Trace" EXCLUDE)
# The data folder is the start folder when the program is run in it: traces and dumps go to its Trace
# folder, which therefore exists from the start.
install(CODE "file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/vantrel/Trace\")")
# The desktop start: a per-user folder prepared by the launcher, which finds the data folder beside
# itself so that any install prefix works.
file(RELATIVE_PATH VANTREL_SHARE_FROM_BIN /prefix/${CMAKE_INSTALL_BINDIR} /prefix/${CMAKE_INSTALL_DATADIR}/vantrel)
# The program started some other way finds the same data folder beside itself.
target_compile_definitions(vt_host PRIVATE VANTREL_SHARE_FROM_BIN="${VANTREL_SHARE_FROM_BIN}")
configure_file(${CMAKE_SOURCE_DIR}/resources/vantrel-start.in ${CMAKE_BINARY_DIR}/vantrel-start @ONLY)
install(PROGRAMS ${CMAKE_BINARY_DIR}/vantrel-start DESTINATION ${CMAKE_INSTALL_BINDIR})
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
