#!/usr/bin/env bash
# Checks what each file of the program includes and which namespace it is in.
#
# Includes: a part may include itself and the parts before it in its list. The
# order, from the bottom up, is kept here and only here:
#   layers of src/:           core printing ui app
#   folders of src/core/:     base papers marking storage secrets library progress making
#   folders of src/ui/:       base controls painted dialogs question_widgets pages parent window
# A file lying flat in src/core/ or src/ui/, or an include of one ("core/x.h",
# "ui/x.h"), fails too: every core and ui file belongs to one folder. An
# include never goes through "." or "..": a path that steps out of its folder
# would slip past the order.
#
# Namespaces, by the rules of src/README.md: each of the ui folders
# question_widgets, pages and parent is one module, in its folder's namespace;
# anywhere else (ui's other folders too) a module is a header, in the namespace
# of the header's stem, and a file named after another module of its folder,
# "_" and a part, is part of that module. The folders of core and ui's other
# folders group modules and are no namespaces. A file opens its module's
# namespace (or one nested in it); any other namespace it opens holds forward
# declarations only. No two folders hold a module of the same name.
#
# Names: a leading underscore marks a private member function and nothing else,
# so no function declared or defined outside a class starts with one: not in a
# header, and not in a file's anonymous namespace, whose functions are plain.
# A module's "detail" namespace is for its own files (and its tests): no file of
# another module names x::detail.
#
# Modules: no two modules of one folder include each other (a module is a
# header and its parts, or a whole module folder of ui); what both need goes
# into a module below them.
#
# The database: SQLite is read by core/storage alone. No other file includes
# sqlite3.h or names an SQLITE_ code; storage names the kind of each failure it
# raises (SqliteError::kind), and the others read that.
#
# The files named otherwise than these rules give, as listed in src/README.md
# (path from src/ without its extension, "*" for any end, ":" and namespace;
# "ilvor" itself admits no nested namespace, as every module is nested in it):
NAMED_OTHERWISE="core/storage/count_*:storage core/storage/day_sums:storage core/storage/progress_rows:storage
  core/storage/backup_bounds:storage core/storage/backup_error:storage core/storage/backup_texts:storage core/base/errors:ilvor core/base/version:ilvor"
# The program's entry holds main() alone, which stays outside every namespace.
ENTRY="app/main.cpp"
#
# Usage: check_layers.sh [source folder, src/ by default]
set -euo pipefail
src="${1:-$(dirname "$0")/../src}"
LAYERS="core printing ui app"
CORE_FOLDERS="base papers marking storage secrets library progress making"
UI_FOLDERS="base controls painted dialogs question_widgets pages parent window"
UI_MODULE_FOLDERS="question_widgets pages parent"

cd "$src"
headers="$(find . -type f -name '*.h' | sed 's|^\./||' | sort | tr '\n' ' ')"
find . -type f \( -name '*.h' -o -name '*.cpp' \) -print0 | sort -z |
  xargs -0 awk -v layers="$LAYERS" -v folders="$CORE_FOLDERS" -v headers="$headers" \
    -v ui_folders="$UI_FOLDERS" -v ui_module_folders="$UI_MODULE_FOLDERS" \
    -v named_otherwise="$NAMED_OTHERWISE" -v entry="$ENTRY" '
    BEGIN {
      n = split(layers, l, " ");  for (i = 1; i <= n; i++) layer_rank[l[i]] = i
      n = split(folders, f, " "); for (i = 1; i <= n; i++) folder_rank[f[i]] = i
      n = split(ui_folders, f, " "); for (i = 1; i <= n; i++) ui_rank[f[i]] = i
      n = split(ui_module_folders, f, " "); for (i = 1; i <= n; i++) ui_module[f[i]] = 1
      n = split(headers, h, " "); for (i = 1; i <= n; i++) is_header[h[i]] = 1
      others = split(named_otherwise, other, " ")
      bad = 0; path = ""
    }

    # The namespace the file at path is in: sets want, and exact when nothing
    # may nest in it.
    function module_namespace(path,    p, n, dir, stem, i, k, prefix, pattern, name) {
      n = split(path, p, "/")
      stem = p[n]; sub(/\.(h|cpp)$/, "", stem)
      dir = p[1]; for (i = 2; i < n; i++) dir = dir "/" p[i]
      exact = 0
      for (i = 1; i <= others; i++) {
        pattern = other[i]; name = pattern
        sub(/:.*$/, "", pattern); sub(/^[^:]*:/, "", name)
        gsub(/\*/, ".*", pattern)
        if ((dir "/" stem) ~ ("^" pattern "$")) {
          home = dir; exact = (name == "ilvor")
          want = (name == "ilvor") ? "ilvor" : "ilvor::" name; return
        }
      }
      if (p[1] == "ui" && n == 3 && (p[2] in ui_module)) { home = dir; want = "ilvor::" p[2]; return }
      home = dir; want = "ilvor::" stem
      k = split(stem, word, "_"); prefix = word[1]
      for (i = 1; i < k; i++) {
        if ((dir "/" prefix ".h") in is_header) { want = "ilvor::" prefix; return }
        prefix = prefix "_" word[i + 1]
      }
    }

    # Notes that the file'"'"'s module includes the module of `target` when
    # both are in one folder.
    function included_module(target,    kept_want, kept_home, kept_exact, other) {
      if (!(target in is_header)) return
      kept_want = want; kept_home = home; kept_exact = exact
      module_namespace(target)
      other = want; sub(/^ilvor::/, "", other)
      if (home == kept_home && other != module && !((module SUBSEP other) in includes))
        includes[module SUBSEP other] = path ":" FNR
      want = kept_want; home = kept_home; exact = kept_exact
      module_folder[module] = home
    }

    # What is left to say of the file before: whether it opened its namespace.
    function end_of_file() {
      if (path == "" || reported || path == entry) return
      if (!opened_own) { print path ": opens no namespace of its own (" want ")"; bad = 1 }
    }

    # A line of a block of another module'"'"'s namespace: only forward declarations.
    function foreign_line(text,    closing) {
      sub(/\/\/.*$/, "", text)
      closing = index(text, "}")
      if (closing) { text = substr(text, 1, closing - 1); in_foreign = 0 }
      gsub(/^[ \t]+|[ \t]+$/, "", text)
      if (text == "") return
      if (text ~ /^(class|struct|union)[ \t]+[A-Za-z_][A-Za-z0-9_]*[ \t]*;$/) return
      if (text ~ /^enum[ \t]+(class|struct)[ \t]+[A-Za-z_][A-Za-z0-9_]*[ \t]*:[ \t]*[A-Za-z_][A-Za-z0-9_: ]*;$/) return
      print path ":" foreign_open ": in " foreign ", not its module'"'"'s namespace " want; bad = 1
      reported = 1; in_foreign = 0
    }

    # Follows the braces of one line; reports an underscored function declared
    # or defined at namespace scope.
    function scope_line(text,    code, name, i, c, kind) {
      code = text
      sub(/\/\/.*$/, "", code); gsub(/\/\*[^*]*\*\//, "", code)
      gsub(/"([^"\\]|\\.)*"/, "\"\"", code); gsub(/\047([^\047\\]|\\.)*\047/, "\047\047", code)
      if (code ~ /^[ \t]*#/) return
      if (code ~ /(^|[^A-Za-z0-9_])(namespace|extern[ \t]+"")([^A-Za-z0-9_]|$)/) pending = "namespace"
      else if (code ~ /^[ \t]*(template[ \t]*<.*>[ \t]*)?(class|struct|union|enum)([^A-Za-z0-9_]|$)/ && code !~ /;[ \t]*$/) pending = "class"
      if (code ~ /^[ \t]*(template[ \t]*<.*>[ \t]*)?[A-Za-z_][A-Za-z0-9_:<>,*& \t]*[ \t*&]_[a-z][A-Za-z0-9_]*[ \t]*\(/ &&
          code !~ /(=|return|\.|->)[^(]*_[a-z][A-Za-z0-9_]*[ \t]*\(/ && !in_class_or_body()) {
        name = code; sub(/[ \t]*\(.*$/, "", name); sub(/^.*[^A-Za-z0-9_]/, "", name)
        if (in_header)
          print path ":" FNR ": declares " name ", a function outside a class whose name starts with an underscore (a header names no function of one file)"
        else
          print path ":" FNR ": defines " name ", a function outside a class whose name starts with an underscore (a function of one file is plain)"
        bad = 1
      }
      for (i = 1; i <= length(code); i++) {
        c = substr(code, i, 1)
        if (c == "{") { kind = (pending != "") ? pending : "body"; opened[++depth] = kind; pending = "" }
        else if (c == "}" && depth > 0) depth--
        else if (c == ";" && pending == "class") pending = ""
      }
    }
    function in_class_or_body(    i) {
      for (i = 1; i <= depth; i++) if (opened[i] != "namespace") return 1
      return 0
    }

    # Reports each x::detail the line names where x is not the module of the file
    # (nor a namespace nested in it).
    function foreign_detail(text,    code, rest, qual) {
      code = text
      sub(/\/\/.*$/, "", code); gsub(/\/\*[^*]*\*\//, "", code)
      gsub(/"([^"\\]|\\.)*"/, "\"\"", code)
      if (code ~ /^[ \t]*#/) return
      gsub(/[ \t]*::[ \t]*/, "::", code)
      rest = code
      while (match(rest, /[A-Za-z_][A-Za-z0-9_]*(::[A-Za-z_][A-Za-z0-9_]*)*::detail([^A-Za-z0-9_]|$)/)) {
        qual = substr(rest, RSTART, RLENGTH); rest = substr(rest, RSTART + RLENGTH)
        sub(/::detail[^A-Za-z0-9_]?$/, "", qual); sub(/^ilvor::/, "", qual)
        if (qual == module || index(qual, module "::") == 1) continue
        print path ":" FNR ": uses " qual "::detail, which is internal to module " qual; bad = 1
      }
    }

    # Reports an SQLITE_ name outside core/storage.
    function sqlite_name(text,    code, name) {
      if (path ~ /^core\/storage\//) return
      code = text
      sub(/\/\/.*$/, "", code); gsub(/\/\*[^*]*\*\//, "", code)
      gsub(/"([^"\\]|\\.)*"/, "\"\"", code)
      if (code ~ /^[ \t]*#[ \t]*include/) return
      if (match(code, /(^|[^A-Za-z0-9_])SQLITE_[A-Za-z0-9_]+/)) {
        name = substr(code, RSTART, RLENGTH); sub(/^[^S]/, "", name)
        print path ":" FNR ": names " name ", a code of SQLite, which only core/storage reads (SqliteError::kind tells the failure)"; bad = 1
      }
    }

    FNR == 1 {
      end_of_file()
      path = FILENAME; sub(/^\.\//, "", path)
      split(path, part, "/")
      layer = part[1]; folder = ""
      opened_own = 0; in_foreign = 0; reported = 0
      depth = 0; pending = ""; in_header = (path ~ /\.h$/)
      if (!(layer in layer_rank)) { print path ": not in a known layer (" layers ")"; bad = 1; reported = 1; nextfile }
      if (layer == "core") {
        folder = part[2]
        if (!(folder in folder_rank)) { print path ": not in a known folder of core (" folders ")"; bad = 1; reported = 1; nextfile }
      }
      if (layer == "ui") {
        folder = part[2]
        # Said, and the file read on, so that its namespace and name are checked too.
        if (!(folder in ui_rank) || part[3] == "") { print path ": not in a known folder of ui (" ui_folders ")"; bad = 1 }
      }
      module_namespace(path)
      module = want; sub(/^ilvor::/, "", module)
      if (path != entry && !exact) {
        if ((module in module_home) && module_home[module] != home) {
          print path ": module " module " is in " home " and in " module_home[module] ", one name for two modules"; bad = 1
        }
        module_home[module] = home
      }
    }

    # What each open brace opened (a namespace, a class, or a body or
    # initializer), and any function declared with a leading underscore where
    # only namespaces are open.
    { scope_line($0) }

    { foreign_detail($0); sqlite_name($0) }

    in_foreign { foreign_line($0); next }

    /^[ \t]*namespace[ \t]+ilvor(::[A-Za-z_][A-Za-z0-9_]*)*[ \t]*(\{|$)/ {
      name = $0; sub(/^[ \t]*namespace[ \t]+/, "", name); sub(/[ \t{].*$/, "", name)
      if (name == want || (!exact && index(name, want "::") == 1)) { opened_own = 1; next }
      if (reported) next
      foreign = name; foreign_open = FNR; in_foreign = 1
      rest = $0; sub(/^[^{]*\{?/, "", rest)
      foreign_line(rest)
      next
    }

    /^[ \t]*#[ \t]*include[ \t]*[<"]/ {
      target = $0; sub(/^[^<"]*[<"]/, "", target); sub(/[>"].*$/, "", target)
      if (("/" target "/") ~ /\/\.\.?\//) {
        print path ":" FNR ": includes " target ", a path through . or .."; bad = 1; next
      }
      if (target == "sqlite3.h" && path !~ /^core\/storage\//) {
        print path ":" FNR ": includes sqlite3.h, which only core/storage includes"; bad = 1; next
      }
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
      included_module(target)
      if (t[1] == "ui" && (!(t[2] in ui_rank) || t[3] == "")) {
        print path ":" FNR ": includes " target ", not in a folder of ui"; bad = 1
      } else if (t[1] == "ui" && layer == "ui" && (folder in ui_rank) && ui_rank[t[2]] > ui_rank[folder]) {
        print path ":" FNR ": ui/" folder " includes " target ", a folder above it"; bad = 1
      }
    }
    END {
      end_of_file()
      for (pair in includes) {
        split(pair, ends, SUBSEP)
        if (ends[1] < ends[2] && ((ends[2] SUBSEP ends[1]) in includes)) {
          print includes[pair] ": module " ends[1] " includes module " ends[2] ", which includes it (" \
            includes[ends[2] SUBSEP ends[1]] "): two modules of " module_folder[ends[1]] " that include each other"
          bad = 1
        }
      }
      exit bad
    }'
