# Shared by scripts/run and scripts/test: the Debian packages the project needs.
# shellcheck shell=bash

# qt6-l10n-tools (lupdate, lrelease) and qt6-tools-dev (CMake's Qt6LinguistTools) build the
# translation; libicu-dev gives the product box's pinyin initials (ICU's Han-Latin
# transliteration).
BUILD_PACKAGES="build-essential cmake ninja-build pkg-config qt6-base-dev qt6-base-dev-tools
    libgl-dev libsimpleini-dev libcups2-dev fonts-wqy-zenhei qt6-translations-l10n libqt6sql6-sqlite
    qt6-l10n-tools qt6-tools-dev libqrencode-dev libqt6sql6-psql libicu-dev"
TEST_PACKAGES="clang-format xvfb xauth xdotool xclip libbenchmark-dev cups cups-client cups-bsd printer-driver-cups-pdf
    poppler-utils desktop-file-utils dpkg-dev zbar-tools postgresql"
# bench/run only: Google Benchmark, whole-process timing and peak memory, an X server for the
# start-up runs.
BENCH_PACKAGES="libbenchmark-dev hyperfine time xvfb xdotool"
# scripts/fuzz only: clang with libFuzzer and the sanitizer run-times.
FUZZ_PACKAGES="clang libclang-rt-14-dev"

# ensure_packages PKG...: installs what is missing (as root), or says what to run and stops.
ensure_packages() {
    local missing=() pkg
    for pkg in "$@"; do
        dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' \
            || missing+=("$pkg")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    if [ "$(id -u)" -ne 0 ]; then
        echo "Missing packages; run as root first:"
        echo "  apt-get install -y ${missing[*]}"
        exit 1
    fi
    echo "Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq "${missing[@]}" >/dev/null
}
