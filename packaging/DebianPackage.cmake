# The Debian package that scripts/package makes with CPack: telvoro_VERSION_ARCH.deb, its
# dependencies on shared libraries worked out from the binaries by dpkg-shlibdeps.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME telvoro)
set(CPACK_PACKAGE_VERSION ${TELVORO_PACKAGE_VERSION})
set(CPACK_PACKAGE_VENDOR "The Telvoro project")
set(CPACK_PACKAGE_CONTACT "The Telvoro project <telvoro@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "send text messages through operators' web forms and SMS gateways")
set(CPACK_PACKAGE_DESCRIPTION [=[
Telvoro sends a short text message to a mobile phone through the web form or
the SMS gateway (gate) that serves the number. It recognises the operator
from a prefix in the number, offers that operator's gates, converts Cyrillic
text into the code page the gate expects (Windows-1251, KOI8-R, CP866,
ISO-8859-5 or UTF-8) and sends one HTTP request: a form post, a GET, or a
JSON or XML body with header lines such as Basic authentication, over HTTP
or HTTPS. It then reads the gate's answer and says truthfully whether the
message was taken, refused, or could not be confirmed. It shows how many SMS
a text will cost, and keeps a record of what was sent.

Operators and gates come from two INI catalogues that the user writes; the
package brings examples of them, and none of its own. A gate's password stays
out of the catalogue, in the system keyring, an environment variable or a
file of the user's alone. The package holds the desktop program, with an
English and a Russian window, and telvoro-cli, its command-line companion for
sending to many numbers with fallback along the operator's gates, and for
checking the catalogues.]=])
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# the window system's plugins, which no binary links and without which no window opens
set(CPACK_DEBIAN_PACKAGE_DEPENDS qt6-qpa-plugins)
# Qt's own texts (a text field's menu, the buttons of a message box) in the window's language;
# the library that QtKeychain loads to reach the Secret Service, which no binary links
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n, libsecret-1-0")
set(CPACK_STRIP_FILES ON)
# where the binaries, built for CMAKE_INSTALL_PREFIX, look for themselves
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)
