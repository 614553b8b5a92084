# The Debian package: `cpack -G DEB` in a build tree. Its dependencies are
# computed from the programs' shared libraries (dpkg-shlibdeps of dpkg-dev).
set(CPACK_PACKAGE_NAME dorventa)
set(CPACK_PACKAGE_VENDOR "Dorventa developers")
set(CPACK_PACKAGE_CONTACT "Dorventa developers <dorventa@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "keep the file areas of a bulletin-board system in order")
set(CPACK_PACKAGE_DESCRIPTION
    "Dorventa keeps the file areas of a bulletin-board system in order. A file\n"
    "area is a directory of downloadable files with two catalogues that the\n"
    "board reads: FILES.BBS (a description per file) and FILES.RDC (a download\n"
    "counter per file). Dorventa shows two areas one above the other and moves,\n"
    "copies and deletes files together with their catalogue entries, rewriting\n"
    "the catalogues so that a crash loses no line.\n"
    "\n"
    "The package holds the window program dorventa (Qt 6), the terminal program\n"
    "dorventa-tui for sysops on SSH, and the command line dorventa-cli for\n"
    "servers without a display and for scripts.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Opened when an archive is first read, not linked: shlibdeps does not see it.
string(REGEX REPLACE "^lib(.*)\\.so\\.([0-9]+)$" "lib\\1\\2" dorventa_archive_package "${DORVENTA_LIBARCHIVE_SONAME}")
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${dorventa_archive_package}")

include(CPack)
