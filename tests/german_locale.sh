#!/usr/bin/env bash
# Makes the locale of a German desktop, de_DE.UTF-8, in the folder given, for tests that run
# with LOCPATH there: the machine's own locales are left as they are. Needs Debian's package
# locales, which brings the locale sources and, through libc-l10n, the C library's German texts.
set -euo pipefail
folder=$1
if ! command -v localedef >/dev/null || [ ! -e /usr/share/i18n/locales/de_DE ]; then
  echo "no locale sources for de_DE: install the package locales" >&2
  exit 1
fi
if [ ! -e /usr/share/locale/de/LC_MESSAGES/libc.mo ]; then
  echo "no German texts of the C library: install the package libc-l10n" >&2
  exit 1
fi
mkdir -p "$folder"
localedef -i de_DE -f UTF-8 "$folder/de_DE.UTF-8"
echo "made $folder/de_DE.UTF-8"
