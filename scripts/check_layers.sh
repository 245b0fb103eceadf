#!/usr/bin/env bash
# Fails when a part of the program includes a part above it. The order, from
# the bottom up, is kept here and only here: a part may include itself and the
# parts before it in its list.
#   layers of src/:           core printing ui app
#   folders of src/core/:     base papers marking storage secrets library progress making
# A file lying flat in src/core/, or an include of one ("core/x.h"), fails too:
# every core file belongs to one folder.
# Usage: check_layers.sh [source folder, src/ by default]
set -euo pipefail
src="${1:-$(dirname "$0")/../src}"
LAYERS="core printing ui app"
CORE_FOLDERS="base papers marking storage secrets library progress making"

cd "$src"
find . -type f \( -name '*.h' -o -name '*.cpp' \) -print0 | sort -z |
  xargs -0 awk -v layers="$LAYERS" -v folders="$CORE_FOLDERS" '
    BEGIN {
      n = split(layers, l, " ");  for (i = 1; i <= n; i++) layer_rank[l[i]] = i
      n = split(folders, f, " "); for (i = 1; i <= n; i++) folder_rank[f[i]] = i
      bad = 0
    }
    FNR == 1 {
      path = FILENAME; sub(/^\.\//, "", path)
      split(path, part, "/")
      layer = part[1]; folder = ""
      if (!(layer in layer_rank)) { print path ": not in a known layer (" layers ")"; bad = 1; nextfile }
      if (layer == "core") {
        folder = part[2]
        if (!(folder in folder_rank)) { print path ": not in a known folder of core (" folders ")"; bad = 1; nextfile }
      }
    }
    /^[ \t]*#[ \t]*include[ \t]*[<"]/ {
      target = $0; sub(/^[^<"]*[<"]/, "", target); sub(/[>"].*$/, "", target)
      split(target, t, "/")
      if (!(t[1] in layer_rank)) next
      if (layer_rank[t[1]] > layer_rank[layer]) {
        print path ":" FNR ": " layer " includes " target ", a layer above it"; bad = 1; next
      }
      if (t[1] == "core" && layer == "core") {
        if (!(t[2] in folder_rank) || t[3] == "") {
          print path ":" FNR ": includes " target ", not in a folder of core"; bad = 1; next
        }
        if (folder_rank[t[2]] > folder_rank[folder]) {
          print path ":" FNR ": core/" folder " includes " target ", a folder above it"; bad = 1
        }
      } else if (t[1] == "core" && (!(t[2] in folder_rank) || t[3] == "")) {
        print path ":" FNR ": includes " target ", not in a folder of core"; bad = 1
      }
    }
    END { exit bad }'
