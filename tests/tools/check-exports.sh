#!/bin/sh
# check-exports.sh <library> <header.h | symbol>...: the library's dynamic symbol table defines exactly the
# listed symbols plus every function a listed header declares with an export macro (a name ending in
# "_API", e.g. `FOLIANT_API void SetDSLang(...)` or `extern "C" TILTRAK_API ISerialPort* CreateSerialPort()`).
# The linker's own section-boundary symbols do not count: ld exports them whenever a library in the link
# (libX11 and the X libraries under the platform layer do) exports them too, nor do those a sanitizer's
# instrumentation adds (__asan_*, __odr_asan*, __tsan_* ..., and the type information of function types).
lib="$1"; shift
[ -f "$lib" ] || { echo "no library $lib"; exit 1; }
expected=""
for item in "$@"; do
  case "$item" in
    *.h)
      [ -f "$item" ] || { echo "no header $item"; exit 1; }
      names=$(grep -E '^[[:space:]]*(extern "C"[[:space:]]+)?[A-Z_]+_API[[:space:]]' "$item" \
              | grep -v '#define' | sed -E 's/\(.*//; s/.*[^A-Za-z0-9_]([A-Za-z_][A-Za-z0-9_]*)$/\1/')
      [ -n "$names" ] || { echo "header $item declares no exports"; exit 1; }
      expected="$expected
$names" ;;
    *) expected="$expected
$item" ;;
  esac
done
expected=$(printf '%s\n' "$expected" | grep -v '^$' | sort -u)
actual=$(nm -D --defined-only "$lib" | awk '{print $3}' | grep -vxE '__bss_start|_edata|_end' \
  | grep -Ev '^(_{2,3}(asan|odr_asan|lsan|ubsan|tsan|sanitizer)|_ZT[IS]F)' | sort)
[ "$actual" = "$expected" ] && exit 0
echo "exports of $lib:"; echo "$actual"; echo "expected:"; echo "$expected"; exit 1
