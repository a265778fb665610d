#!/usr/bin/env bash
# check-layering.sh <source-root> <link-closures>: the core's wings build on each other in one direction,
#   base < net < protocol < ports < meeting
# and fails, naming each offence, when
# - a wing includes a header of a higher wing, a header outside the core and platform/ (the meeting wing
#   may include the camera object's interface, tiltrak/ISerialPort.h), or a wxWidgets header;
# - base, net or protocol include the wxWidgets half of the platform layer (platform/ui/);
# - a wing's link closure (one line per wing: "<target> <library or include:dir>...", written by CMake)
#   holds a higher wing, or, for base, net and protocol, anything of wxWidgets or the camera library.
# check-layering.sh --self-test: plants one offence of each kind in a scratch tree and expects each found.
set -u

wings=(base net protocol ports meeting)
rank() {
    local i
    for i in "${!wings[@]}"; do [ "${wings[$i]}" = "$1" ] && { echo "$i"; return; }; done
    echo -1
}
wxFree() { [ "$(rank "$1")" -le "$(rank protocol)" ]; }

check() {
    local root="$1" closures="$2" failures=0 w file line path top
    fail() { echo "layering: $*"; failures=$((failures + 1)); }
    for w in "${wings[@]}"; do
        [ -d "$root/core/$w" ] || { fail "core/$w is missing"; continue; }
        while IFS= read -r file; do
            while IFS= read -r line; do
                if [[ "$line" =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\<wx/ ]]; then
                    fail "${file#"$root"/} includes a wxWidgets header"
                    continue
                fi
                [[ "$line" =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\"([^\"]+)\" ]] || continue
                path="${BASH_REMATCH[1]}"
                top="${path%%/*}"
                if [ -f "$root/core/$path" ]; then
                    [ "$(rank "$top")" -gt "$(rank "$w")" ] &&
                        fail "${file#"$root"/} includes $path: wing $top is above wing $w"
                elif [ -f "$root/platform/$path" ]; then
                    wxFree "$w" && [ "$top" = ui ] &&
                        fail "${file#"$root"/} includes $path: wing $w builds without wxWidgets"
                elif [ "$w" = meeting ] && [ "$path" = tiltrak/ISerialPort.h ]; then
                    :
                else
                    fail "${file#"$root"/} includes $path, which is neither a core nor a platform header"
                fi
            done <"$file"
        done < <(find "$root/core/$w" -type f \( -name '*.h' -o -name '*.cpp' \) | sort)
    done

    local target libs lib other
    for w in "${wings[@]}"; do
        grep -q "^parlevo-core-$w\( \|$\)" "$closures" || fail "no link closure for parlevo-core-$w"
    done
    while read -r target libs; do
        w="${target#parlevo-core-}"
        for lib in $libs; do
            if [[ "$lib" == parlevo-core-* ]]; then
                other="${lib#parlevo-core-}"
                [ "$(rank "$other")" -gt "$(rank "$w")" ] && fail "$target links $lib, a higher wing"
            fi
            if wxFree "$w"; then
                [[ "${lib,,}" == *wx* || "$lib" == parlevo-ui ]] && fail "$target builds with wxWidgets ($lib)"
                [[ "$lib" == tiltrak* ]] && fail "$target links the camera library ($lib)"
            fi
        done
    done <"$closures"
    [ "$failures" -eq 0 ] && echo "layering: wings in order, base/net/protocol free of wxWidgets"
    [ "$failures" -eq 0 ]
}

selfTest() {
    local scratch w out status=0
    scratch="$(mktemp -d)"
    trap 'rm -rf "$scratch"' RETURN
    for w in "${wings[@]}"; do mkdir -p "$scratch/core/$w"; done
    mkdir -p "$scratch/platform/ui" "$scratch/platform/sys"
    touch "$scratch/core/meeting/MeetingCore.h" "$scratch/platform/ui/DlgItems.h" "$scratch/platform/sys/Sync.h"
    printf '#include "sys/Sync.h"\n#include "meeting/MeetingCore.h"\n' >"$scratch/core/base/Up.h"
    printf '#include "ui/DlgItems.h"\n' >"$scratch/core/net/Wx.cpp"
    printf '#include <wx/window.h>\n' >"$scratch/core/ports/WxHeader.h"
    printf '#include "ProtocolBase.h"\n' >"$scratch/core/meeting/Camera.h"
    printf '%s\n' "parlevo-core-base parlevo-platform" "parlevo-core-net parlevo-core-base parlevo-core-protocol" \
        "parlevo-core-protocol parlevo-core-net /usr/lib/libwx_baseu-3.2.so" "parlevo-core-ports" \
        "parlevo-core-meeting parlevo-core-ports" >"$scratch/closures"
    out="$(check "$scratch" "$scratch/closures")" && { echo "self-test: planted offences not found"; return 1; }
    for expected in "core/base/Up.h includes meeting/MeetingCore.h" "core/net/Wx.cpp includes ui/DlgItems.h" \
        "core/ports/WxHeader.h includes a wxWidgets header" "core/meeting/Camera.h includes ProtocolBase.h" \
        "parlevo-core-net links parlevo-core-protocol" "parlevo-core-protocol builds with wxWidgets"; do
        grep -qF "$expected" <<<"$out" || { echo "self-test: not found: $expected"; status=1; }
    done
    [ "$(grep -c '^layering:' <<<"$out")" -eq 6 ] || { echo "self-test: unexpected findings:"; echo "$out"; status=1; }
    [ "$status" -eq 0 ] && echo "self-test: every planted offence found"
    return "$status"
}

if [ "${1:-}" = --self-test ]; then selfTest; else check "$1" "$2"; fi
