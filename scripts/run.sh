#!/usr/bin/env bash
# Installs what is missing, builds the program (Release, in build-release/) and
# starts it. Arguments go to the program: paper files (".ilvor") to add, or
# --self-test.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

bash "$root/scripts/deps.sh"

generator=()
if command -v ninja >/dev/null 2>&1; then generator=(-G Ninja); fi
cmake -S "$root" -B "$root/build-release" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release -DILVOR_BUILD_TESTS=OFF >/dev/null
cmake --build "$root/build-release" --target ilvor-prax --parallel "$(nproc)"

# Started from the caller's folder, so that relative paper file names work.
exec "$root/build-release/bin/ilvor-prax" "$@"
