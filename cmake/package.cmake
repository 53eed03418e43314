# cpack -G DEB (in the build folder): a Debian package of the install rules above, installed
# under /usr: the game, its content, the menu entry and the icon. Its library dependencies are
# read from the executable (dpkg-shlibdeps); the widgets' font comes from fonts-dejavu-core.
set(CPACK_PACKAGE_NAME "hangtime")
set(CPACK_PACKAGE_VERSION "${HT_VERSION}")
set(CPACK_PACKAGE_VENDOR "The Hangtime developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "3D stunt and ramp driving game")
set(CPACK_PACKAGE_DESCRIPTION "Pick a car and a driver in the garage, choose Ramps or Stunts and race a countdown\nand two computer-driven opponents over ramps, loops and stunt courses.")
set(CPACK_PACKAGE_CONTACT "Hangtime developers <hangtime@localhost>")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR "DEB")
set(CPACK_DEBIAN_FILE_NAME "DEB-DEFAULT") # hangtime_VERSION_ARCH.deb
set(CPACK_DEBIAN_PACKAGE_SECTION "games")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://localhost/hangtime")
include(CPack)
