#!/usr/bin/env bash
# The bus thread's tests built with ThreadSanitizer: the mailboxes, the executor, the port
# library's state that both threads reach, and the gated ports, none of which needs Qt
# Widgets. Qt itself is not built for the sanitizer, so the window's tests stay out.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/packages.sh"
"$root/scripts/ensure-packages.sh" "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}"

build="$root/build/tsan"
flags="-fsanitize=thread -fno-omit-frame-pointer"
cmake -S "$root" -B "$build" -G Ninja -DVELKOR_WERROR="${VELKOR_WERROR:-OFF}" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELKOR_BUILD_BENCH=OFF \
  -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread" >/dev/null
cmake --build "$build" -j "$(nproc)" --target busthread_tests
# Reports go to files of their own: a test that captures stderr would swallow them.
reports="$build/reports"
rm -rf "$reports"
mkdir -p "$reports"
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 log_path=$reports/race"
status=0
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" -R '^busthread\.' || status=$?
if compgen -G "$reports/race*" >/dev/null; then
  cat "$reports"/race* >&2
  echo "ThreadSanitizer reported the above" >&2
  exit 1
fi
exit "$status"
