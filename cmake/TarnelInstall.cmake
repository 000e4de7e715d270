# Installing: the two programs, libtarnel (static and shared) with its header, a pkg-config file
# (pkg-config --cflags --libs tarnel) and a CMake package (find_package(tarnel) gives tarnel::tarnel,
# the shared library, and tarnel::tarnel_static).
include(CMakePackageConfigHelpers)

set(TARNEL_PACKAGE_FOLDER ${CMAKE_INSTALL_LIBDIR}/cmake/tarnel)

install(TARGETS tarnel tarnel-render RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
set_target_properties(tarnel_shared PROPERTIES EXPORT_NAME tarnel)
set_target_properties(tarnel_static PROPERTIES EXPORT_NAME tarnel_static)
install(TARGETS tarnel_shared tarnel_static EXPORT tarnelTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES include/tarnel/tarnel.h ${PROJECT_BINARY_DIR}/include/tarnel/version.h
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/tarnel)

install(EXPORT tarnelTargets NAMESPACE tarnel:: DESTINATION ${TARNEL_PACKAGE_FOLDER})
configure_package_config_file(cmake/tarnelConfig.cmake.in ${PROJECT_BINARY_DIR}/tarnelConfig.cmake
  INSTALL_DESTINATION ${TARNEL_PACKAGE_FOLDER})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/tarnelConfigVersion.cmake COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/tarnelConfig.cmake ${PROJECT_BINARY_DIR}/tarnelConfigVersion.cmake
  DESTINATION ${TARNEL_PACKAGE_FOLDER})

# The C++ runtime and the thread library that a static link of libtarnel needs besides it.
set(TARNEL_PRIVATE_LIBS "-lstdc++ -lm ${CMAKE_THREAD_LIBS_INIT}")
# The prefix as seen from the installed file, so that an install under any --prefix finds itself.
file(RELATIVE_PATH TARNEL_PC_TO_PREFIX "/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/")
configure_file(cmake/tarnel.pc.in ${PROJECT_BINARY_DIR}/tarnel.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/tarnel.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
