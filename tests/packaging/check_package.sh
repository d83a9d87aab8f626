#!/usr/bin/env bash
# check_package.sh BUILD_DIR SOURCE_DIR APP_ID MODULE CORE: checks that no object of the build
# is linked into two of the program, its print commands module and the core library they share;
# runs CPack in a scratch folder, checks the .deb's control fields, unpacks it into a temporary
# root and checks the installed files there, then checks that `cmake --install` lays out the
# same files. MODULE and CORE are the module's and the core library's paths under the prefix.
set -euo pipefail
build=$1 source=$2 id=$3 module=$4 core=$5
scratch=$(mktemp -d /tmp/xiaopiao-package.XXXXXX)
trap 'rm -rf "$scratch"' EXIT
trap 'echo "FAIL: line $LINENO: $BASH_COMMAND" >&2' ERR
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# What an installation holds, relative to its prefix, and where each file comes from.
expected_files() {
    printf '%s\n' bin/xiaopiao bin/xiaopiao-shop-setup "$module" "$core" \
        "share/applications/$id.desktop" \
        "share/icons/hicolor/256x256/apps/$id.png" \
        "share/icons/hicolor/48x48/apps/$id.png" \
        "share/icons/hicolor/scalable/apps/$id.svg" \
        lib/udev/rules.d/70-xiaopiao-receipt-printers.rules
}
declare -A source_of=(
    ["share/applications/$id.desktop"]="$source/packaging/$id.desktop"
    ["share/icons/hicolor/256x256/apps/$id.png"]="$source/packaging/icons/$id-256.png"
    ["share/icons/hicolor/48x48/apps/$id.png"]="$source/packaging/icons/$id-48.png"
    ["share/icons/hicolor/scalable/apps/$id.svg"]="$source/packaging/icons/$id.svg"
    [lib/udev/rules.d/70-xiaopiao-receipt-printers.rules]="$source/packaging/70-xiaopiao-receipt-printers.rules"
)

# png_size FILE: "WIDTHxHEIGHT" from the PNG header.
png_size() {
    local w h
    read -r w h < <(od -An -tu1 -j16 -N8 "$1" |
        awk '{ print $1*16777216 + $2*65536 + $3*256 + $4, $5*16777216 + $6*65536 + $7*256 + $8 }')
    echo "${w}x${h}"
}

# check_tree ROOT LABEL: the files under ROOT (an install prefix) are exactly the expected ones,
# the program is an executable whose libraries all resolve, it finds its module where it is
# installed, data files are the ones in the source tree, and the desktop entry is valid and
# names this program and icon.
check_tree() {
    local root=$1 label=$2 f
    local actual
    actual=$(cd "$root" && find . -type f -printf '%P\n' | LC_ALL=C sort)
    if [ "$actual" != "$(expected_files | LC_ALL=C sort)" ]; then
        fail "$label: installed files differ from the expected ones:"
        diff <(expected_files | LC_ALL=C sort) <(echo "$actual") >&2 || true
        return
    fi
    [ -x "$root/bin/xiaopiao" ] || fail "$label: bin/xiaopiao is not executable"
    for f in bin/xiaopiao bin/xiaopiao-shop-setup "$module" "$core"; do
        if ldd "$root/$f" | grep -q 'not found'; then
            fail "$label: unresolved libraries of $f: $(ldd "$root/$f" | grep 'not found')"
        fi
    done
    # The program looks for its module at a path relative to its own folder.
    local wanted
    wanted=$(strings -a "$root/bin/xiaopiao" | grep -m1 -E '^[^/].*/printcommands\.so$' || true)
    if [ -z "$wanted" ] || [ ! -f "$root/bin/$wanted" ]; then
        fail "$label: the program looks for its module at bin/'$wanted', which is not installed"
    fi
    for f in "${!source_of[@]}"; do
        cmp -s "$root/$f" "${source_of[$f]}" || fail "$label: $f differs from ${source_of[$f]}"
    done
    for size in 48 256; do
        f="$root/share/icons/hicolor/${size}x${size}/apps/$id.png"
        [ "$(png_size "$f")" = "${size}x${size}" ] \
            || fail "$label: $f is $(png_size "$f"), not ${size}x${size}"
    done
    local entry="$root/share/applications/$id.desktop"
    desktop-file-validate "$entry" || fail "$label: desktop-file-validate rejects $entry"
    grep -qx 'Exec=xiaopiao' "$entry" || fail "$label: the entry does not start xiaopiao"
    grep -qx "Icon=$id" "$entry" || fail "$label: the entry's icon is not $id"
    grep -qx 'Name\[zh_CN\]=墨梭通用小票打印软件' "$entry" || fail "$label: Chinese name missing"
}

# --- One copy of each object ---
# The strong symbols an object file defines (functions, data, a class's meta-object and
# typeinfo) would stand in two binaries if that object were linked into both. Weak ones
# (inline functions, templates) may; the C run-time's and the linker's own are in every program.
strong_symbols() {
    nm --defined-only "$1" | awk '$2 ~ /^[TDBR]$/ { print $3 }' |
        grep -vxE '_init|_fini|_edata|_end|_start|__bss_start|__dso_handle|_IO_stdin_used|__data_start|data_start|__TMC_END__' |
        LC_ALL=C sort -u
}
program_built=$build/xiaopiao
module_built=$build/commands/$(basename "$module")
core_built=$build/$(basename "$core")
for pair in "$program_built $module_built" "$program_built $core_built" \
    "$module_built $core_built"; do
    read -r a b <<<"$pair"
    twice=$(LC_ALL=C comm -12 <(strong_symbols "$a") <(strong_symbols "$b"))
    if [ -n "$twice" ]; then
        fail "$(basename "$a") and $(basename "$b") both define $(wc -l <<<"$twice") symbols, e.g.: $(head -n 5 <<<"$twice" | tr '\n' ' ')"
    fi
done
[ -n "$(strong_symbols "$core_built")" ] || fail "no symbols read from $core_built"

# --- The .deb ---
if ! cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/out" >"$scratch/cpack.log" 2>&1; then
    cat "$scratch/cpack.log" >&2
    echo "FAIL: cpack -G DEB" >&2
    exit 1
fi
arch=$(dpkg --print-architecture)
shopt -s nullglob
debs=("$scratch"/out/xiaopiao_*_"$arch".deb)
shopt -u nullglob
if [ ${#debs[@]} -ne 1 ]; then
    ls -l "$scratch/out" >&2
    echo "FAIL: expected one xiaopiao_<version>_$arch.deb" >&2
    exit 1
fi
deb=${debs[0]}
echo "package: $(basename "$deb"), $(stat -c %s "$deb") bytes"
dpkg-deb -I "$deb"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = xiaopiao ] || fail "Package is '$(field Package)'"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture is '$(field Architecture)'"
[ "$(field Recommends)" = "cups, libqt6sql6-psql, fonts-noto-cjk" ] \
    || fail "Recommends is '$(field Recommends)', not cups, the PostgreSQL driver and the CJK font"
[ -n "$(field Maintainer)" ] || fail "no Maintainer"

# Depends: the font, the translations, Qt's SQLite driver, plus the package of every library the
# program is linked against, as dpkg-shlibdeps found them (each with a minimum version).
depends=$(field Depends)
declare -A depended=()
IFS=',' read -ra clauses <<<"$depends"
for clause in "${clauses[@]}"; do
    name=$(sed -E 's/^ *//; s/[ (].*//' <<<"$clause")
    depended[$name]=$clause
done
[ -n "${depended[fonts-wqy-zenhei]+x}" ] || fail "Depends lacks fonts-wqy-zenhei: $depends"
[ -n "${depended[qt6-translations-l10n]+x}" ] || fail "Depends lacks qt6-translations-l10n: $depends"
[ -n "${depended[libqt6sql6-sqlite]+x}" ] || fail "Depends lacks libqt6sql6-sqlite: $depends"
for pkg in libqt6core6 libqt6gui6 libqt6widgets6 libqt6printsupport6 libc6 libstdc++6; do
    if [ -z "${depended[$pkg]+x}" ]; then
        fail "Depends lacks $pkg: $depends"
    elif [[ "${depended[$pkg]}" != *'(>='* ]]; then
        fail "Depends has $pkg without a minimum version: ${depended[$pkg]}"
    fi
done

# The maintainer scripts load the udev rule at install and unload it at removal.
control="$scratch/control"
dpkg-deb -e "$deb" "$control"
for script in postinst postrm; do
    if [ ! -x "$control/$script" ]; then
        fail "the .deb has no executable $script"
    elif ! grep -q 'udevadm control --reload-rules' "$control/$script"; then
        fail "$script does not reload the udev rules"
    fi
done
sh -n "$control/postinst" || fail "postinst is no valid shell script"

root="$scratch/root"
dpkg-deb -x "$deb" "$root"
# Every library the program and its module need comes from a package the .deb depends on.
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
needed() { objdump -p "$1" | awk '$1 == "NEEDED" { print $2 }'; }
for soname in $(needed "$root/usr/bin/xiaopiao") $(needed "$root/usr/$module"); do
    # The core library comes with the program.
    [ "$soname" = "$(basename "$core")" ] && continue
    owner=$(dpkg -S "*/$multiarch/$soname" 2>/dev/null | awk -F': ' -v so="/$multiarch/$soname" \
        'substr($2, length($2) - length(so) + 1) == so { sub(/:.*/, "", $1); print $1 }' | head -n1 || true)
    if [ -z "$owner" ]; then
        fail "no installed package owns $soname"
    elif [ -z "${depended[$owner]+x}" ]; then
        fail "$soname comes from $owner, which Depends lacks: $depends"
    fi
done
# Start-up maps no printer or database library: only the module needs them.
for soname in $(needed "$root/usr/bin/xiaopiao"); do
    case $soname in
        libQt6PrintSupport.* | libQt6Sql.* | libcups.*) fail "bin/xiaopiao needs $soname" ;;
    esac
done
# dpkg-deb -c lists the same tree that -x unpacked; both are checked against the expected files.
listed=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { sub(/^\.\/usr\//, "", $6); print $6 }' | LC_ALL=C sort)
[ "$listed" = "$(expected_files | LC_ALL=C sort)" ] || fail "dpkg-deb -c lists: $listed"
check_tree "$root/usr" ".deb"

# --- cmake --install ---
if ! cmake --install "$build" --prefix "$scratch/prefix" >"$scratch/install.log" 2>&1; then
    cat "$scratch/install.log" >&2
    fail "cmake --install"
else
    check_tree "$scratch/prefix" "cmake --install"
fi

[ "$failures" -eq 0 ] || { echo "$failures check(s) failed" >&2; exit 1; }
echo "package checks passed"
