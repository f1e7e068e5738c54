# Sourced by the scripts that run what a build made (run.sh's runner, the harness,
# benchmarks, the picture command).
#   need_build BUILD_DIR FILE...   ends the script with a hint when a file is missing
need_build() {
    local build=$1 file
    shift
    for file in "$@"; do
        [ -e "$file" ] && continue
        if [ ! -d "$build/win" ]; then
            echo "$(basename "$0"): no build in $build: run ./run.sh or ./test.sh first" >&2
        else
            echo "$(basename "$0"): $file is missing: run ./run.sh or ./test.sh first" \
                "(or build its target: cmake --build $build/win --target $(basename "${file%.exe}"))" >&2
        fi
        exit 1
    done
}
