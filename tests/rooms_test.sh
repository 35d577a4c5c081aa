#!/usr/bin/env bash
# Every #include "..." in the program's sources names a header of its own room or one the
# table below lets that room use, and every room the table names lies below the room that
# uses it. CMake's include directories let more through; this is what keeps the layout.
# Then the check is shown to fail: on a copy of the rooms with one upward include planted.
# Usage: rooms_test.sh SOURCE_ROOT
set -euo pipefail
root=$1

# From the top down: a room may only use rooms after it in this list.
order=(app window window/ports window/plot window/record busthread bus
       hardware hardware/ftdi hardware/serial hardware/host hardware/report sim)

# What each room may include besides its own headers: a room, or room:header for one header.
declare -A may_include=(
  [app]="window busthread"
  [window]="window/ports window/plot window/record busthread bus"
  [window/ports]="window/record:SaveErrorText.h
                  hardware:PortMap.h hardware:SerialDevices.h hardware:BusSeams.h
                  hardware:PortLibrary.h hardware:RecorderConfig.h
                  hardware/report:EnglishReport.h
                  hardware/report:PortLog.h hardware/report:PortReport.h
                  hardware/report:ReportKinds.h hardware/host:LineCalls.h"
  [window/plot]="bus"
  [window/record]="bus hardware/host:PosixCalls.h hardware/host:TemporaryFiles.h"
  [busthread]="bus"
  [bus]=""
  [hardware]="hardware/ftdi hardware/serial hardware/host hardware/report sim"
  [hardware/ftdi]="hardware/serial hardware/host hardware/report"
  [hardware/serial]="hardware/host hardware/report"
  [hardware/host]="hardware/report"
  [hardware/report]=""
  [sim]=""
)
# The one include upward, by design: the bus owns the seven calls' contract, and the port
# library implements it.
upward="hardware:bus:Hardware.h"

position() {
  local i
  for i in "${!order[@]}"; do [ "${order[i]}" = "$1" ] && { echo "$i"; return; }; done
  echo "no room $1 in the order" >&2
  exit 2
}

# check_rooms TREE: prints each include that breaks the rules; fails if there is one.
check_rooms() {
  local tree=$1 room header file line name owner allowed entry faults=0
  declare -A room_of=()
  for room in "${order[@]}"; do
    for header in "$tree/$room"/*.h; do
      [ -e "$header" ] || continue
      name=$(basename "$header")
      if [ -n "${room_of[$name]:-}" ]; then
        echo "$name is in two rooms: ${room_of[$name]} and $room"
        faults=1
      fi
      room_of[$name]=$room
    done
  done
  for room in "${order[@]}"; do
    for entry in ${may_include[$room]}; do
      if [ "$(position "${entry%%:*}")" -le "$(position "$room")" ]; then
        echo "the table lets $room use ${entry%%:*}, which is not below it"
        faults=1
      fi
    done
    for file in "$tree/$room"/*.h "$tree/$room"/*.cpp; do
      [ -e "$file" ] || continue
      while IFS=: read -r line name; do
        owner=${room_of[$name]:-}
        [ "$owner" = "$room" ] && continue
        # uic's header for a layout of the same room
        [[ -z $owner && $name == ui_*.h && -e "$tree/$room/${name:3:-2}.ui" ]] && continue
        allowed=0
        for entry in ${may_include[$room]}; do
          [[ $entry == "$owner" || $entry == "$owner:$name" ]] && allowed=1
        done
        [ "$room:$owner:$name" = "$upward" ] && allowed=1
        [ "$allowed" = 1 ] && continue
        echo "${file#"$tree"/}:$line includes $name (${owner:-no room}), which $room may not use"
        faults=1
      done < <(grep -n -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file" |
               sed -E 's/^([0-9]+):[^"]*"([^"]*)".*/\1:\2/')
    done
  done
  return "$faults"
}

echo "== the rooms of $root"
check_rooms "$root" || { echo "FAIL: includes outside the rooms' table" >&2; exit 1; }
echo "every include keeps to the table"

# The check must be able to fail: plant one include each way it could go wrong.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
plants=(
  "window/plot/PlotCanvas.cpp:PortMap.h"   # a window room other than ports reaching the map
  "bus/i2c_sio.cpp:TForm1.h"              # upward
  "hardware/report/PortLog.cpp:SerialPort.h"  # the red flag: the log reaching the port
  "hardware/serial/SerialPort.cpp:PortMap.h"  # a hardware room reaching its top
  "hardware/serial/SerialPort.cpp:FtdiPort.h"  # the tty path reaching the chip's room
  "window/record/SweepCsv.cpp:PlotColors.h"   # sideways between window rooms
  "hardware/SimPort.cpp:Rig.h"                # a test's header in the program
)
for plant in "${plants[@]}"; do
  copy="$scratch/tree"
  rm -rf "$copy"
  for room in "${order[@]}"; do
    mkdir -p "$copy/$room"
    cp "$root/$room"/*.h "$root/$room"/*.cpp "$root/$room"/*.ui "$copy/$room/" 2>/dev/null || true
  done
  file=${plant%%:*}
  printf '#include "%s"\n' "${plant#*:}" >>"$copy/$file"
  if out=$(check_rooms "$copy"); then
    echo "FAIL: the check let through $file including ${plant#*:}" >&2
    exit 1
  fi
  echo "caught: $out"
done
