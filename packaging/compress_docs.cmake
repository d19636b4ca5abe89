# Run by CPack (CPACK_PRE_BUILD_SCRIPTS) on the staged tree, before the .deb is
# made: Debian wants manual pages and the changelog compressed with `gzip -9n`
# (no name or time stamp, so the same files give the same bytes). The tree that
# `cmake --install` writes keeps them as they are.
set(root "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
file(GLOB_RECURSE docs LIST_DIRECTORIES false "${root}/share/man/*")
list(APPEND docs "${root}/share/doc/${CPACK_PACKAGE_NAME}/changelog")
foreach(doc IN LISTS docs)
  if(NOT doc MATCHES "\\.gz$")
    execute_process(COMMAND gzip -9nf "${doc}" COMMAND_ERROR_IS_FATAL ANY)
  endif()
endforeach()
