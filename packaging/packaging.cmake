# What an installation holds besides the program and its manual, and the Debian package made
# of it (tools/package).

# Bash completion of the Linux options, where bash-completion looks for it by the command's name.
install(FILES packaging/bash-completion/quipster DESTINATION share/bash-completion/completions)

# The sample database, compiled, so that a run on the installed copy finds its compiled files
# no older than its source text and has nothing to write beside it.
set(QUIPSTER_EXAMPLES ${PROJECT_BINARY_DIR}/examples)
add_custom_command(
  OUTPUT ${QUIPSTER_EXAMPLES}/Test1.txt ${QUIPSTER_EXAMPLES}/Test1.dta ${QUIPSTER_EXAMPLES}/Test1.idx
  COMMAND ${CMAKE_COMMAND} -E make_directory ${QUIPSTER_EXAMPLES}
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/samples/Test1.txt ${QUIPSTER_EXAMPLES}/
  # A compile and the menu left at once: without a terminal nothing waits.
  COMMAND sh -c "\"$0\" /M /D \"--database=$1\" </dev/null >/dev/null 2>&1"
          $<TARGET_FILE:quipster> ${QUIPSTER_EXAMPLES}/Test1
  DEPENDS quipster ${PROJECT_SOURCE_DIR}/samples/Test1.txt
  COMMENT "Compiling the sample database"
  VERBATIM)
add_custom_target(quipster_examples ALL DEPENDS ${QUIPSTER_EXAMPLES}/Test1.idx)
install(FILES ${QUIPSTER_EXAMPLES}/Test1.txt ${QUIPSTER_EXAMPLES}/Test1.dta
              ${QUIPSTER_EXAMPLES}/Test1.idx ${PROJECT_SOURCE_DIR}/samples/GOLDED.MSG
        DESTINATION share/doc/quipster/examples)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quipster)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Quipster developers <quipster@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "tagline manager for mail and bulletin-board messages")
set(CPACK_PACKAGE_DESCRIPTION
    "Quipster keeps a database of taglines, puts a random one into a message or a mail\n signature, and offers a full-screen editor and menu over the database.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION mail)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries the program links at run time become its dependencies; dpkg-shlibdeps (dpkg-dev)
# finds them. Without it the package has none, which is right for the static build.
find_program(QUIPSTER_DPKG_SHLIBDEPS dpkg-shlibdeps)
find_program(QUIPSTER_FILE_COMMAND file)
if(QUIPSTER_DPKG_SHLIBDEPS AND QUIPSTER_FILE_COMMAND)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()
include(CPack)
