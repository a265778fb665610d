#!/bin/sh
# check-exports.sh <library> <symbol>...: the library's dynamic symbol table defines exactly these symbols.
lib="$1"; shift
actual=$(nm -D --defined-only "$lib" | awk '{print $3}' | sort)
expected=$(printf '%s\n' "$@" | sort)
[ "$actual" = "$expected" ] && exit 0
echo "exports of $lib:"; echo "$actual"; echo "expected:"; echo "$expected"; exit 1
