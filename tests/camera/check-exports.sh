#!/bin/sh
# check-exports.sh <library> <symbol>...: the library's dynamic symbol table defines exactly these symbols.
# The linker's own section-boundary symbols do not count: ld exports them whenever a library in the link
# (libX11 and the X libraries under the platform layer do) exports them too.
lib="$1"; shift
actual=$(nm -D --defined-only "$lib" | awk '{print $3}' | grep -vxE '__bss_start|_edata|_end' | sort)
expected=$(printf '%s\n' "$@" | sort)
[ "$actual" = "$expected" ] && exit 0
echo "exports of $lib:"; echo "$actual"; echo "expected:"; echo "$expected"; exit 1
