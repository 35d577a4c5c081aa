// A strict reader of RFC 4180 text, for tests that read back what velkor writes.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace fake {

using Rows = std::vector<std::vector<std::string>>;

// Records end in CR LF, also the last; fields are split by commas; a field in double quotes
// may hold commas, CR, LF and doubled quotes. Anything else (a bare CR or LF, a quote inside
// an unquoted field, records of unequal length) is not RFC 4180: nullopt.
inline std::optional<Rows> ParseRfc4180(const std::string& text) {
  Rows rows;
  std::vector<std::string> row;
  std::string field;
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '"') {
      for (++i;; ++i) {
        if (i >= text.size()) return std::nullopt;
        if (text[i] != '"') {
          field += text[i];
        } else if (i + 1 < text.size() && text[i + 1] == '"') {
          field += '"';
          ++i;
        } else {
          ++i;
          break;
        }
      }
    } else {
      while (i < text.size() && text[i] != ',' && text[i] != '\r') {
        if (text[i] == '"' || text[i] == '\n') return std::nullopt;
        field += text[i++];
      }
    }
    row.push_back(std::move(field));
    field.clear();
    if (i < text.size() && text[i] == ',') {
      ++i;
      continue;
    }
    if (text.compare(i, 2, "\r\n") != 0) return std::nullopt;
    i += 2;
    if (!rows.empty() && row.size() != rows.front().size()) return std::nullopt;
    rows.push_back(std::move(row));
    row.clear();
  }
  return rows;
}

}  // namespace fake
