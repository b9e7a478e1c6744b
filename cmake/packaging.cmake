# The installed files beside the program and its man page, and the Debian package that cpack makes
# of them (cpack -G DEB in the build folder).

# The shell completions are made from the table of options when the program is built. bash-completion
# and fish look under any prefix; zsh's Debian package reads vendor-completions under /usr and
# site-functions elsewhere, so that directory is chosen when the files are installed.
set(LWT_COMPLETIONS ${PROJECT_BINARY_DIR}/completions)
install(FILES ${LWT_COMPLETIONS}/logwatchtally
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/bash-completion/completions)
install(FILES ${LWT_COMPLETIONS}/logwatchtally.fish
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/fish/vendor_completions.d)
# Under /usr (a Debian package) the man page is compressed, as Debian's policy has it; under any
# other prefix it stays plain.
find_program(LWT_GZIP gzip)
if(LWT_GZIP)
  add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/doc/logwatchtally.1.gz
                     COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/doc
                     COMMAND ${LWT_GZIP} -9nc ${PROJECT_SOURCE_DIR}/doc/logwatchtally.1
                             > ${PROJECT_BINARY_DIR}/doc/logwatchtally.1.gz
                     DEPENDS ${PROJECT_SOURCE_DIR}/doc/logwatchtally.1)
  add_custom_target(compressed_man_page ALL DEPENDS ${PROJECT_BINARY_DIR}/doc/logwatchtally.1.gz)
  set(LWT_MAN_GZ ${PROJECT_BINARY_DIR}/doc/logwatchtally.1.gz)
endif()
set(LWT_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/${PROJECT_NAME})
install(CODE "
  if(CMAKE_INSTALL_PREFIX STREQUAL \"/usr\")
    set(lwt_zsh share/zsh/vendor-completions)
  else()
    set(lwt_zsh share/zsh/site-functions)
  endif()
  file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/\${lwt_zsh}\" TYPE FILE
       FILES \"${LWT_COMPLETIONS}/_logwatchtally\")
  if(CMAKE_INSTALL_PREFIX STREQUAL \"/usr\" AND EXISTS \"${LWT_MAN_GZ}\")
    file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_MANDIR}/man1\" TYPE FILE
         FILES \"${LWT_MAN_GZ}\")
  else()
    file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_MANDIR}/man1\" TYPE FILE
         FILES \"${PROJECT_SOURCE_DIR}/doc/logwatchtally.1\")
  endif()
  # Curses is linked in on purpose (src/CMakeLists.txt): lintian is told so.
  if(CMAKE_INSTALL_PREFIX STREQUAL \"/usr\")
    file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/share/lintian/overrides\" TYPE FILE
         FILES \"${PROJECT_SOURCE_DIR}/doc/lintian-overrides\" RENAME ${PROJECT_NAME})
  endif()
  if(CMAKE_INSTALL_PREFIX STREQUAL \"/usr\" AND EXISTS \"${PROJECT_BINARY_DIR}/doc/changelog.gz\")
    file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${LWT_DOC_DIR}\" TYPE FILE
         FILES \"${PROJECT_BINARY_DIR}/doc/changelog.gz\")
  endif()
")
install(FILES ${PROJECT_SOURCE_DIR}/doc/copyright DESTINATION ${LWT_DOC_DIR})
# The schema of -f sqlite, column by column, for those who query the database.
install(FILES ${PROJECT_SOURCE_DIR}/doc/schema.sql DESTINATION ${LWT_DOC_DIR})


# Debian's package of a native program keeps a changelog; one entry for the version built,
# dated by SOURCE_DATE_EPOCH where it is set.
set(CPACK_PACKAGE_CONTACT "Seed 207328fe maintainers <maintainers@users.noreply.c-seed-207328fe.example>")
string(TIMESTAMP LWT_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
if(LWT_GZIP)
  configure_file(${PROJECT_SOURCE_DIR}/doc/changelog.in ${PROJECT_BINARY_DIR}/doc/changelog @ONLY)
  add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/doc/changelog.gz
                     COMMAND ${LWT_GZIP} -9nc ${PROJECT_BINARY_DIR}/doc/changelog
                             > ${PROJECT_BINARY_DIR}/doc/changelog.gz
                     DEPENDS ${PROJECT_BINARY_DIR}/doc/changelog)
  add_custom_target(compressed_changelog ALL DEPENDS ${PROJECT_BINARY_DIR}/doc/changelog.gz)
endif()

# The libraries the program loads while it runs (dlopen), which dpkg-shlibdeps cannot see in its
# ELF header: each soname and the package that has it on the build machine. libarchive reads the
# archives and compressed logs (src/io/archive_records.cpp), zlib expands gzip streams
# (src/io/gzip_stream.cpp), SQLite writes the database of -f sqlite (src/io/sqlite_database.cpp).
# Each at least the version whose headers the program was built with.
find_package(ZLIB REQUIRED)
set(LWT_RUNTIME_LOADED_LIBRARIES libarchive.so.13 libz.so.1 libsqlite3.so.0)
set(LWT_BUILT_WITH_libarchive.so.13 ${LIBARCHIVE_VERSION})
set(LWT_BUILT_WITH_libz.so.1 ${ZLIB_VERSION_STRING})
set(LWT_BUILT_WITH_libsqlite3.so.0 ${SQLITE3_VERSION})
set(LWT_RUNTIME_DEPENDS "")
find_program(LWT_DPKG_QUERY dpkg-query)
foreach(soname ${LWT_RUNTIME_LOADED_LIBRARIES})
  find_library(lwt_found_${soname} NAMES ${soname})
  set(package "")
  if(LWT_DPKG_QUERY AND lwt_found_${soname})
    get_filename_component(real ${lwt_found_${soname}} REALPATH)
    # With /usr merged a package may list the file under /lib (zlib1g does).
    string(REGEX REPLACE "^/usr/" "/" unmerged "${real}")
    foreach(path ${real} ${unmerged})
      execute_process(COMMAND ${LWT_DPKG_QUERY} -S ${path} OUTPUT_VARIABLE owner
                      OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE status)
      if(status EQUAL 0)
        string(REGEX REPLACE "^([^:,]+).*" "\\1" package "${owner}")
        break()
      endif()
    endforeach()
  endif()
  if(package)
    # The upstream version under the package's epoch, where its versions have one (zlib1g's 1:).
    execute_process(COMMAND ${LWT_DPKG_QUERY} -W -f=\${Version} ${package}
                    OUTPUT_VARIABLE installed OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    set(epoch "")
    if(installed MATCHES "^([0-9]+:)")
      set(epoch ${CMAKE_MATCH_1})
    endif()
    list(APPEND LWT_RUNTIME_DEPENDS "${package} (>= ${epoch}${LWT_BUILT_WITH_${soname}})")
  else()
    message(STATUS "No package found that has ${soname}: the .deb will not depend on it")
  endif()
endforeach()
list(JOIN LWT_RUNTIME_DEPENDS ", " LWT_RUNTIME_DEPENDS)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "statistics of an RBBS-PC bulletin board's CALLERS log")
# The lines under the synopsis (cpack writes CPACK_PACKAGE_DESCRIPTION_SUMMARY above them).
string(CONCAT CPACK_DEBIAN_PACKAGE_DESCRIPTION
       "An interactive terminal program that shows the calls, connect time, downloads\n"
       "and callers of a CALLERS log, and a batch command line that reports them as\n"
       "text, JSON, CSV, HTML or an ANSI bulletin.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# dpkg-shlibdeps finds the libraries linked (the C library).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${LWT_RUNTIME_DEPENDS}")
include(CPack)
