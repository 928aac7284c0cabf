# Part of the install: the menu entry, naming the program under the prefix installed to.
if(IS_ABSOLUTE "${quorevanBinDir}")
  set(CMAKE_INSTALL_FULL_BINDIR "${quorevanBinDir}")
else()
  set(CMAKE_INSTALL_FULL_BINDIR "${CMAKE_INSTALL_PREFIX}/${quorevanBinDir}")
endif()
configure_file("${quorevanEntryIn}" "${quorevanEntry}" @ONLY)
