#!/usr/bin/env bash
# No object in the rooms the bus thread runs has a destructor that exit() would run: a static
# destroyed there could go while the bus thread still uses it. clang's -Wexit-time-destructors
# over each source of those rooms finds every one. Then the check is shown to fail on a copy of
# a source with such a static planted.
# Usage: exit_time_destructors_test.sh CLANGXX SOURCE_ROOT INCLUDE_LIST
#   INCLUDE_LIST  a file with the rooms' include directories, one a line
set -euo pipefail
clang=$1
root=$2
include_list=$3
rooms=(hardware hardware/ftdi hardware/serial hardware/host hardware/report busthread sim)

if ! command -v "$clang" >/dev/null; then
  echo "FAIL: $clang not found (Debian's clang package)" >&2
  exit 1
fi

# The project's own folders as they are, the others' headers as the system's, whose own
# statics are not ours to judge.
flags=(-std=c++20 -fsyntax-only -fPIC -Wexit-time-destructors -Werror)
while IFS= read -r folder; do
  [ -n "$folder" ] || continue
  if [[ $folder == "$root"/* ]]; then flags+=("-I$folder"); else flags+=("-isystem" "$folder"); fi
done <"$include_list"

sources=()
for room in "${rooms[@]}"; do
  for source in "$root/$room"/*.cpp; do [ -e "$source" ] && sources+=("$source"); done
done

echo "== ${#sources[@]} sources of ${rooms[*]}"
# Four at a time: each source is a compilation of its own.
if ! printf '%s\0' "${sources[@]}" | xargs -0 -n 1 -P 4 "$clang" "${flags[@]}"; then
  echo "FAIL: a static above is destroyed at exit" >&2
  exit 1
fi
echo "no static there is destroyed at exit"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
planted="$scratch/Planted.cpp"
{
  cat "$root/hardware/host/LineCalls.cpp"
  printf '#include <string>\nnamespace { std::string& Planted() { static std::string text; return text; } }\n'
} >"$planted"
if "$clang" "${flags[@]}" -I"$root/hardware/host" "$planted" 2>/dev/null; then
  echo "FAIL: the check let through a static std::string" >&2
  exit 1
fi
echo "caught: a planted static std::string"
