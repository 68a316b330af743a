#!/usr/bin/env bash
# Installs what KUV needs on Debian 12, builds it, and starts it or runs the
# tests.
#   bash scripts/kuv.sh start   install, build, start KUV
#   bash scripts/kuv.sh test    install, check the formatting, build, run every
#                               test (also under AddressSanitizer and
#                               UndefinedBehaviorSanitizer)
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$here"
mode=${1:-}

packages=(build-essential cmake qt6-base-dev qt6-base-dev-tools libgl-dev libgtest-dev
          libgmock-dev libbenchmark-dev fonts-dejavu-core clang-format)

install_missing() {
    local missing=()
    for p in "${packages[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' ||
            missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    if [ "$(id -u)" -ne 0 ]; then
        echo "KUV needs these Debian packages. Install them as root with:" >&2
        echo "  apt-get update && apt-get install -y ${missing[*]}" >&2
        exit 1
    fi
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq "${missing[@]}"
}

jobs=$(nproc 2>/dev/null || echo 4)

# Who may include whom: the rows of cmake/areas.txt, the one list of the
# areas, each "area: what its files may include besides their own area's".
mapfile -t layer_table < <(grep -E '^[a-z_]+:' cmake/areas.txt)

# The interface files under src/: those in the kuv_gui blocks of the areas'
# CMakeLists.txt with the headers of the same name, the files that include
# a Qt header, and everything in src/shell/ and src/app/. The rest is
# analysis code (kuv_core).
interface_files() {
    local list
    for list in src/*/CMakeLists.txt; do
        awk -v dir="${list%/CMakeLists.txt}" '
            /target_sources\(kuv_gui/ { inside = 1; sub(/.*PRIVATE/, "") }
            inside {
                for (i = 1; i <= NF; ++i) {
                    name = $i
                    sub(/\)$/, "", name)
                    if (name ~ /\.cpp$/) { print dir "/" name; sub(/\.cpp$/, ".h", name) }
                    if (name ~ /\.h$/) print dir "/" name
                }
            }
            inside && /\)/ { inside = 0 }' "$list"
    done
    grep -rlE '^#include <Q' src --include='*.cpp' --include='*.h'
    find src/shell src/app -name '*.cpp' -o -name '*.h'
}

# The run stops with the list of includes that break the table, or with the
# cycle when the table holds one. Besides the table: an analysis file
# includes no interface file, and nothing from src/dialogs/, src/shell/ or
# src/app/ of another area (the GUI base stands on kuv_core, never under it).
check_layers() {
    local -A allowed=() interface=()
    local row area file line text header to offending=""
    for row in "${layer_table[@]}"; do
        area=${row%%:*}
        allowed[$area]=" ${row#*:} "
    done
    local loop
    if ! loop=$(for area in "${!allowed[@]}"; do
                    echo "$area $area"
                    for to in ${allowed[$area]}; do echo "$area ${to%%/*}"; done
                done | tsort 2>&1 >/dev/null); then
        echo "The layer table in cmake/areas.txt holds a cycle between areas:" >&2
        echo "$loop" >&2
        exit 1
    fi
    while read -r file; do interface[$file]=1; done < <(interface_files)
    while IFS=: read -r file line text; do
        area=${file#src/}
        area=${area%%/*}
        header=${text#*\"}
        header=${header%%\"*}
        to=${header%%/*}
        [ "$to" = "$area" ] && continue
        if [ -z "${allowed[$area]+set}" ]; then
            offending+="$file:$line: src/$area/ has no row in cmake/areas.txt"$'\n'
        elif [[ ${allowed[$area]} != *" $to "* && ${allowed[$area]} != *" $header "* ]]; then
            offending+="$file:$line: $area may not include $header"$'\n'
        elif [ -z "${interface[$file]-}" ] &&
             { [ -n "${interface[src/$header]-}" ] || [[ $to =~ ^(dialogs|shell|app)$ ]]; }; then
            offending+="$file:$line: analysis code may not include $header"$'\n'
        fi
    done < <(grep -rnE '^#include "[a-z_]+/' src --include='*.cpp' --include='*.h')
    if [ -n "$offending" ]; then
        echo "These includes break the layers (docs/architecture.md, \"Who may include whom\"):" >&2
        printf '%s' "$offending" | sed 's/^/  /' >&2
        exit 1
    fi
}

# Every C++ file under src/, tests/ and bench/ must be as the repository's
# .clang-format writes it; the run stops with the list of those that are not.
# The files are checked in batches over all cores.
check_format() {
    local unformatted
    unformatted=$(find src tests bench -type f \( -name '*.cpp' -o -name '*.h' \) -print0 | sort -z |
        xargs -0 -n 40 -P "$jobs" sh -c \
            'for f; do clang-format --dry-run --Werror "$f" >/dev/null 2>&1 || echo "$f"; done' sh |
        sort)
    if [ -n "$unformatted" ]; then
        echo "These files are not formatted with the repository's .clang-format:" >&2
        printf '%s\n' "$unformatted" | sed 's/^/  /' >&2
        echo "Format them with: clang-format -i <file>..." >&2
        exit 1
    fi
}

# The build types and their flags are CMakeLists.txt's defaults.
build() {  # build <folder> [cmake options...]
    local dir=$1
    shift
    cmake -S . -B "$dir" "$@" >/dev/null
    cmake --build "$dir" -j "$jobs"
}

# A build folder keeps the options of the command that configured it last
# (the start command switches the tests and benchmarks off), so the test
# command names every option it needs, and stops when a build it is about
# to run has no tests or, where it should have them, no benchmarks.
check_built() {  # check_built <folder> with-bench|no-bench
    local dir=$1
    if ! grep -q '^KUV_BUILD_TESTS:BOOL=ON$' "$dir/CMakeCache.txt" ||
        ! compgen -G "$dir/tests/*_tests" >/dev/null; then
        echo "$dir holds no test programs; the test command cannot run." >&2
        exit 1
    fi
    if [ "$2" = with-bench ] && ! compgen -G "$dir/bench/bench_*" >/dev/null; then
        echo "$dir holds no benchmark programs (is libbenchmark-dev installed?)." >&2
        exit 1
    fi
}

case "$mode" in
    start)
        install_missing
        build build -DKUV_BUILD_TESTS=OFF -DKUV_BUILD_BENCH=OFF
        exec build/bin/kuv
        ;;
    test)
        install_missing
        check_format
        check_layers
        # Qt wants a private runtime folder; a CI machine has none.
        if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
            XDG_RUNTIME_DIR=$(mktemp -d)
            export XDG_RUNTIME_DIR
        fi
        build build -DKUV_BUILD_TESTS=ON -DKUV_BUILD_BENCH=ON
        check_built build with-bench
        # --no-tests=error: a run that finds no tests fails the command.
        (cd build && QT_QPA_PLATFORM=offscreen ctest --output-on-failure --no-tests=error -j "$jobs")
        # The oracle and bit-equality programs once more on the plain copies of
        # the speed paths: what a processor without the wide registers runs.
        (cd build && KUV_PLAIN_PATHS=1 QT_QPA_PLATFORM=offscreen \
            ctest --output-on-failure --no-tests=error -j "$jobs" -L speed)
        build build-sanitize -DKUV_SANITIZE=ON -DKUV_BUILD_TESTS=ON -DKUV_BUILD_BENCH=OFF
        check_built build-sanitize no-bench
        # The first run's timings, so that CTest starts the longest tests first
        # here too.
        mkdir -p build-sanitize/Testing/Temporary
        cp build/Testing/Temporary/CTestCostData.txt build-sanitize/Testing/Temporary/ 2>/dev/null ||
            true
        (cd build-sanitize && QT_QPA_PLATFORM=offscreen \
            ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
            ctest --output-on-failure --no-tests=error -j "$jobs")
        ;;
    *)
        echo "usage: bash scripts/kuv.sh start|test" >&2
        exit 2
        ;;
esac
