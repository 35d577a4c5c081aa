#include "ErrorWords.h"

#include <cerrno>

#include "SaveErrorText.h"

QString ErrorInGerman(int error) {
  switch (error) {
    case ENOENT:
      return "nicht vorhanden";
    case ENODEV:
      return "Gerät nicht vorhanden";
    case ENXIO:
      return "Gerät oder Adresse nicht vorhanden";
    case EACCES:
    case EPERM:
      return "keine Berechtigung";
    case EBUSY:
      return "belegt";
    case EIO:
      return "Ein-/Ausgabefehler";
    case ENOTTY:
      return "für dieses Gerät ungeeignete Anfrage";
    case EINVAL:
      return "ungültiger Wert";
    case EPROTO:
      return "Protokollfehler";
    case ETIMEDOUT:
      return "Zeitüberschreitung";
    case EPIPE:
      return "Verbindung unterbrochen";
    case ESHUTDOWN:
      return "Senden nach dem Abbau des Endpunkts nicht möglich";
    case EOVERFLOW:
      return "Überlauf";
    case ENOMEM:
      return "nicht genug Speicher";
    case EAGAIN:
      return "vorübergehend nicht verfügbar";
    case EINTR:
      return "unterbrochen";
    case EEXIST:
      return "gibt es schon";
    case ENOTDIR:
      return "ein Teil des Pfads ist kein Ordner";
    case EISDIR:
      return "ist ein Ordner";
    case ELOOP:
      return "zu viele verkettete Verknüpfungen";
    case ENAMETOOLONG:
      return "Name zu lang";
    case EFBIG:
      return "Datei zu groß";
    case ENOSPC:
      return "kein Platz mehr auf dem Datenträger";
    case EDQUOT:
      return "Speicherkontingent erschöpft";
    case EROFS:
      return "Datenträger schreibgeschützt";
    case EMFILE:
    case ENFILE:
      return "zu viele offene Dateien";
    default:
      return QString::fromStdString(UnexpectedErrorText(error));
  }
}
