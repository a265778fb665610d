#!/bin/sh
# check-exports.sh <library> <symbol>...: the library's dynamic symbol table defines exactly these symbols,
# besides those a sanitizer's instrumentation adds (__asan_*, __odr_asan*, __tsan_* ..., and the type
# information of function types that the check of indirect calls emits) and the linker's own section-boundary
# symbols, which ld exports whenever a library in the link (libX11 under the platform layer) exports them.
lib="$1"; shift
actual=$(nm -D --defined-only "$lib" | awk '{print $3}' | grep -vxE '__bss_start|_edata|_end' | grep -Ev '^(_{2,3}(asan|odr_asan|lsan|ubsan|tsan|sanitizer)|_ZT[IS]F)' | sort)
expected=$(printf '%s\n' "$@" | sort)
[ "$actual" = "$expected" ] && exit 0
echo "exports of $lib:"; echo "$actual"; echo "expected:"; echo "$expected"; exit 1
