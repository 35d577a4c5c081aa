/*
 * Breaks lines greedily at blanks: words fill a piece until the next would pass 80 characters, and
 * every later piece begins with the indent.
 */
#include "WrappedLines.h"

namespace {

constexpr qsizetype kWidestLine = 80;
const char kIndent[] = "    ";

}  // namespace

QStringList Wrapped(const QStringList& lines) {
  QStringList pieces;
  for (const QString& line : lines) {
    QString piece;
    for (const QString& word : line.split(' ')) {
      // A piece holding only the indent always takes the next word, so a word longer than 80 stays
      // whole on a piece of its own.
      if (!piece.isEmpty() && piece.size() + 1 + word.size() > kWidestLine) {
        pieces << piece;
        piece = kIndent;
      }
      piece += (piece.isEmpty() || piece == kIndent ? "" : " ") + word;
    }
    pieces << piece;
  }
  return pieces;
}
