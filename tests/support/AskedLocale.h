// The locale the environment asks for, taken as the program's toolkit takes it at its start
// (setlocale(LC_ALL, "")). A run asked to be German whose C library still says its errors in
// English proves nothing about a German desktop: it fails at once and says why.
#pragma once

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace fake {

inline bool TakeAskedLocale() {
  std::setlocale(LC_ALL, "");
  const char* lang = std::getenv("LANG");
  if (lang == nullptr || !std::string_view(lang).starts_with("de_DE")) return true;
  if (std::string_view(std::strerror(EIO)) == "Eingabe-/Ausgabefehler") return true;
  std::fprintf(stderr,
               "LANG=%s, but the C library says \"%s\" for EIO: the German locale is missing "
               "(the package locales, and de_DE.UTF-8 made with localedef)\n",
               lang, std::strerror(EIO));
  return false;
}

}  // namespace fake
