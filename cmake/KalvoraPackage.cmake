# Debian packages through CPack (scripts/package): "kalvora", the client with
# its assets, desktop entry, icon, metadata and manual page; and
# "kalvora-devserver", the local servers for playing without the real ones.
# The client's library dependencies are read from the libraries it actually
# links (dpkg-shlibdeps), so the list follows the build, not a guess.
set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "kalvora")
set(CPACK_PACKAGE_VENDOR "Brannoc")
set(CPACK_PACKAGE_CONTACT "Kalvora developers <kalvora@brannoc.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "three-card betting game at live multiplayer tables")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_STRIP_FILES ON)

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL client devserver)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION "games")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The fonts the screens are drawn with; other scripts than Latin need Noto.
set(CPACK_DEBIAN_CLIENT_PACKAGE_DEPENDS "fonts-dejavu-core")
set(CPACK_DEBIAN_CLIENT_PACKAGE_RECOMMENDS "fonts-noto-core")
set(CPACK_DEBIAN_CLIENT_PACKAGE_NAME "kalvora")
set(CPACK_DEBIAN_CLIENT_PACKAGE_SECTION "games")
set(CPACK_COMPONENT_CLIENT_DESCRIPTION
    "three-card betting game at live multiplayer tables\n"
    "Kalvora is a real-time multiplayer three-card betting game: tables of five,\n"
    "blind and seen stakes, side shows, variations, private and family tables,\n"
    "chat and voice chat, and a practice bench for the hand rules.")
set(CPACK_DEBIAN_DEVSERVER_PACKAGE_NAME "kalvora-devserver")
set(CPACK_DEBIAN_DEVSERVER_PACKAGE_SECTION "games")
set(CPACK_DEBIAN_DEVSERVER_PACKAGE_DEPENDS "kalvora (= ${PROJECT_VERSION}-1), nodejs (>= 18)")
set(CPACK_COMPONENT_DEVSERVER_DESCRIPTION
    "local game and web servers for the Kalvora client\n"
    "The devserver stands in for the game server and the web API, with computer\n"
    "players, so that the client can be played and tested on one machine.")
include(CPack)
