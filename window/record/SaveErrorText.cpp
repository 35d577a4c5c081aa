/*
 * Turns the errno of a failed save step into a German sentence. Several codes share one sentence,
 * such as EACCES and EPERM, and any code not listed goes to UnexpectedErrorText.
 */
#include "SaveErrorText.h"

#include <cerrno>
#include <cstring>

std::string SaveErrorText(int error) {
  switch (error) {
    case EACCES:
    case EPERM:
      return "Keine Berechtigung, in diesen Ordner zu schreiben";
    case ENOENT:
      return "Den Ordner gibt es nicht (mehr)";
    case ENOTDIR:
      return "Ein Teil des Pfads ist kein Ordner";
    case ENOSPC:
      return "Kein Platz mehr auf dem Datenträger";
    case EDQUOT:
      return "Das Speicherkontingent ist erschöpft";
    case EROFS:
      return "Der Datenträger ist schreibgeschützt";
    case EEXIST:
      return "Eine Datei dieses Namens gibt es schon";
    case EISDIR:
      return "Unter diesem Namen gibt es schon einen Ordner";
    case ENAMETOOLONG:
      return "Der Name ist zu lang";
    case EINVAL:
      return "Der Name ist auf diesem Datenträger nicht erlaubt";
    case EIO:
      return "Ein-/Ausgabefehler beim Schreiben";
    case EMFILE:
    case ENFILE:
      return "Zu viele offene Dateien";
    case ENOMEM:
      return "Nicht genug Speicher";
    case ENODEV:
    case ENXIO:
    case ESTALE:
    case ENOTCONN:
      return "Der Datenträger ist nicht mehr erreichbar";
    default:
      return UnexpectedErrorText(error);
  }
}

std::string UnexpectedErrorText(int error) {
  // strerrorname_np, a GNU C library call, gives the symbolic name such as EPROTO, or null for a
  // number it does not know; the number itself is shown then.
  const char* name = strerrorname_np(error);
  return std::string("Unerwarteter Fehler ") + (name != nullptr ? name : std::to_string(error));
}
