# The Debian package that `cpack -G DEB` makes from the install rules (scripts/package.sh).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME velkor)
set(CPACK_PACKAGE_VENDOR "The velkor developers")
set(CPACK_PACKAGE_CONTACT "The velkor developers <velkor@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "four-channel chart recorder for a PCF8591 on a serial-port I2C bus")
# Lines of the control file's description, each short enough for lintian.
set(CPACK_PACKAGE_DESCRIPTION
    "velkor reads the four analog inputs of a PCF8591 8-bit converter at a fixed
rate and draws them as four coloured traces, 500 columns a sweep, with sweeps
from one minute to a year.
.
It needs a small interface that turns the four handshake lines of a serial
port into an I2C bus (SCL on RTS and DCD, SDA on DTR and CTS) and a PCF8591 on
that bus. It also runs without them, on a built-in simulated interface and
converter.")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The libraries come from dpkg-shlibdeps, libftdi1-2 among them, named here too because an
# FTDI chip is reached only through it; the window's labels fit its layout only in the narrow
# sans of this font package, and Qt's own texts are German only with its translations.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-urw-base35, libftdi1-2, qt6-translations-l10n")
# On a Wayland desktop Qt runs natively only with its Wayland platform; without it, it falls
# back to XWayland.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland")
include(CPack)
