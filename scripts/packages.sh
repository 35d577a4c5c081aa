# The Debian packages each use of the project needs; sourced by the scripts.
BUILD_PACKAGES=(cmake ninja-build g++ pkg-config qt6-base-dev libgl-dev libftdi1-dev)
RUN_PACKAGES=(fonts-urw-base35 libftdi1-2 libqt6gui6 qt6-qpa-plugins qt6-translations-l10n)
# locales: the sources of de_DE.UTF-8, which the tests make in the build tree, and through
# libc-l10n the C library's German texts, so that stderr is shown to stay English on a German
# desktop. clang: its -Wexit-time-destructors over the rooms the bus thread runs.
# dbus-daemon, at-spi2-core, python3-pyatspi: the accessibility bus a screen reader reads the
# window through, and the reader's side of it for the test.
TEST_PACKAGES=(googletest libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth imagemagick tzdata xdotool openbox x11-utils locales clang dbus-daemon at-spi2-core python3-pyatspi)
FUZZ_PACKAGES=(clang libclang-rt-dev)
PACKAGE_PACKAGES=(dpkg-dev file)
PACKAGE_CHECK_PACKAGES=(lintian desktop-file-utils appstream groff-base xvfb imagemagick)
