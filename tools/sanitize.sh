#!/usr/bin/env bash
# Builds the tests with AddressSanitizer and UndefinedBehaviorSanitizer
# (build-asan) and with ThreadSanitizer (build-tsan), each in a build tree of
# its own, and runs them on a virtual display as tools/test.sh does. Exits
# non-zero when a test fails or a sanitizer reports anything, in a test or in
# a process a test starts; the reports are listed at the end.
#
#     bash tools/sanitize.sh              both builds
#     bash tools/sanitize.sh tsan         one of them (asan or tsan)
#
# CORVANE_SANITIZE_JOBS sets the number of build and test jobs (default 3).
# Not part of tools/test.sh or CI: a sanitized run takes far longer.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
jobs=${CORVANE_SANITIZE_JOBS:-3}
kinds=("$@")
[ ${#kinds[@]} -gt 0 ] || kinds=(asan tsan)

launcher=()
if command -v ccache > /dev/null; then
    launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi

failed=()

for kind in "${kinds[@]}"; do
    case "$kind" in
        asan) flags="-fsanitize=address,undefined -fno-sanitize-recover=undefined" ;;
        tsan) flags="-fsanitize=thread" ;;
        *) echo "sanitize.sh: unknown build \"$kind\" (asan or tsan)" >&2; exit 2 ;;
    esac

    flags="$flags -fno-omit-frame-pointer"
    tree="build-$kind"
    logs="$root/$tree/sanitizer-reports"

    echo "== $kind: building in $tree"
    cmake -S . -B "$tree" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVANE_BUILD_BENCH=OFF \
        "-DCMAKE_C_FLAGS=$flags" "-DCMAKE_CXX_FLAGS=$flags" "-DCMAKE_EXE_LINKER_FLAGS=$flags" \
        "-DCMAKE_SHARED_LINKER_FLAGS=$flags" "-DCMAKE_MODULE_LINKER_FLAGS=$flags" "${launcher[@]}"
    cmake --build "$tree" --parallel "$jobs"

    # Reports go to files, one per process, so that those of processes the
    # tests start (the host tool, plug-ins in other hosts) are kept as well.
    rm -rf "$logs"
    mkdir -p "$logs"

    # Mesa's software GL driver is unloaded when a display closes, and what
    # its globals still held would read as leaks at exit: the tests keep it
    # loaded (the sanitizer runtime need not come first for that).
    preload=()
    gl_driver="/usr/lib/$(gcc -print-multiarch 2>/dev/null)/dri/swrast_dri.so"
    if [ "$kind" = asan ]; then
        # The undefined-behaviour runtime writes to standard error unless it
        # is told otherwise from inside the process (see the preloaded file).
        # A planted undefined operation shows that its reports land among
        # the others before anything else is run.
        shim="$root/$tree/ubsan-log-path.so"
        gcc -shared -fPIC -O1 tools/sanitizer/ubsan-log-path.c -o "$shim" -ldl
        g++ $flags -O1 tools/sanitizer/planted.cpp -o "$root/$tree/planted"
        planted_logs="$root/$tree/planted-reports"
        rm -rf "$planted_logs"
        mkdir -p "$planted_logs"
        env LD_PRELOAD="$shim" CORVANE_UBSAN_LOG_PATH="$planted_logs/ubsan" \
            ASAN_OPTIONS="log_path=$planted_logs/asan:verify_asan_link_order=0" \
            UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" "$root/$tree/planted" > /dev/null 2>&1 || true
        if ! grep -q -r "runtime error" "$planted_logs"; then
            echo "sanitize.sh: a planted undefined operation left no report in $planted_logs" >&2
            exit 1
        fi
        echo "== $kind: a planted undefined operation is reported ($(ls "$planted_logs"))"

        preload_list="$shim"
        [ -f "$gl_driver" ] && preload_list="$gl_driver:$shim"
        preload=(env "LD_PRELOAD=$preload_list" "CORVANE_UBSAN_LOG_PATH=$logs/ubsan")
    fi

    echo "== $kind: running the tests"
    status=0
    (
        cd "$tree"
        # The runtime's tracking of thread-locals allocated on demand guesses
        # a block's bounds from a header glibc no longer writes; whenever a
        # block lands 16 bytes into a page, the leak check at exit scans from
        # a bogus address and crashes (about one process in a hundred that
        # load a plug-in). Untracked, such blocks are still found through the
        # thread's own table, which the check scans.
        export ASAN_OPTIONS="log_path=$logs/asan:detect_leaks=1:verify_asan_link_order=0:intercept_tls_get_addr=0"
        export LSAN_OPTIONS="suppressions=$root/tools/lsan-suppressions.txt"
        export UBSAN_OPTIONS="log_path=$logs/ubsan:print_stacktrace=1:halt_on_error=1"
        export TSAN_OPTIONS="log_path=$logs/tsan:second_deadlock_stack=1:suppressions=$root/tools/tsan-suppressions.txt"
        xvfb-run -a -s "-screen 0 1280x1024x24" "${preload[@]}" ctest --output-on-failure --parallel "$jobs" \
            --timeout 3600
    ) || status=$?

    # A process whose findings were all set aside by a suppression file
    # still writes a file, with the suppressions it used: that is no report.
    # A leak check that could not run (its tracer failed) is one: nothing
    # was checked, and the process exits with 1.
    findings="(ERROR|WARNING): |runtime error|has encountered a fatal error"
    reports=$(grep -l -E "$findings" -r "$logs" | sort || true)

    if [ -n "$reports" ]; then
        echo "== $kind: sanitizer reports"
        for report in $reports; do
            echo "-- $report"
            grep -m 1 -E "$findings" "$report" || head -n 1 "$report"
            grep -m 4 -E "^ +#[0-9]+ " "$report" || true
        done
        failed+=("$kind: sanitizer reports in $logs")
    fi

    if [ "$status" -ne 0 ]; then
        failed+=("$kind: failing tests (ctest's list above)")
    elif [ -z "$reports" ]; then
        echo "== $kind: no sanitizer reports, every test passed"
    fi
done

if [ ${#failed[@]} -gt 0 ]; then
    printf 'sanitize.sh: %s\n' "${failed[@]}" >&2
    exit 1
fi
