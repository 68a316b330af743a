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

# The main window sits at the top of the interface: only src/app/ and
# src/shell/ itself include "shell/..." headers. The run stops with the list
# of includes that break the rule.
check_layers() {
    local offending
    offending=$(grep -rn '#include "shell/' src --include='*.cpp' --include='*.h' |
                grep -v -e '^src/app/' -e '^src/shell/' || true)
    if [ -n "$offending" ]; then
        echo "Only src/app/ and src/shell/ may include shell headers; these do:" >&2
        echo "$offending" >&2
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

build() {  # build <folder> [cmake options...]
    local dir=$1
    shift
    cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
    cmake --build "$dir" -j "$jobs"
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
        build build
        (cd build && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$jobs")
        # The oracle and bit-equality programs once more on the plain copies of
        # the speed paths: what a processor without the wide registers runs.
        (cd build && KUV_PLAIN_PATHS=1 QT_QPA_PLATFORM=offscreen \
            ctest --output-on-failure -j "$jobs" -L speed)
        build build-sanitize -DKUV_SANITIZE=ON -DKUV_BUILD_BENCH=OFF
        # The first run's timings, so that CTest starts the longest tests first
        # here too.
        mkdir -p build-sanitize/Testing/Temporary
        cp build/Testing/Temporary/CTestCostData.txt build-sanitize/Testing/Temporary/ 2>/dev/null ||
            true
        (cd build-sanitize && QT_QPA_PLATFORM=offscreen \
            ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
            ctest --output-on-failure -j "$jobs")
        ;;
    *)
        echo "usage: bash scripts/kuv.sh start|test" >&2
        exit 2
        ;;
esac
