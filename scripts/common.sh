# Shared by scripts/run and scripts/test: installs what is missing, configures and builds.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="${TAVELIN_BUILD:-$root/build}"

as_root() {
    if [ "$(id -u)" = 0 ]; then "$@"; else sudo "$@"; fi
}

install_packages() {
    local wanted=() missing=()
    mapfile -t wanted < <(grep -v -E '^\s*(#|$)' "$root/scripts/debian-packages")
    for p in "${wanted[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
    done
    [ ${#missing[@]} = 0 ] && return 0
    echo "Installing: ${missing[*]}"
    as_root env DEBIAN_FRONTEND=noninteractive apt-get update -q
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
}

build_project() {
    local gen=()
    [ -f "$build/CMakeCache.txt" ] || gen=(-G Ninja -DCMAKE_BUILD_TYPE="${TAVELIN_BUILD_TYPE:-RelWithDebInfo}")
    cmake -S "$root" -B "$build" "${gen[@]}" >/dev/null
    cmake --build "$build" --parallel "$(nproc)"
}
