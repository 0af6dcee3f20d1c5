#!/usr/bin/env bash
# Refuses an include or a call that runs up the layers.
#
# The rules are the "may use" table of docs/architecture.md: one folder a row, and in the
# second column the folders (names ending in /) and the system libraries (pkg-config or
# linker names) that the folder's code may use. Two checks read it:
#
#   includes  every #include of every source file under a row's folder names a header of
#             its own folder, of a folder it may use, or of a system library it may use
#             (headers that belong to no library named here are the standard library's and
#             POSIX's, free to all);
#   calls     each layer's library is linked whole, as a shared object with --no-undefined,
#             against only the libraries of what it may use, so a call to a name defined in
#             a layer above is an undefined reference and fails the check.
#
# Usage: scripts/check-layers.sh [--includes-only]. The call check brings the build in
# build/ (or $TRAWL_BUILD_DIR) up to date with scripts/build.sh first.
# Prints each file and name that broke a rule and exits 1; exits 0 when all hold.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${TRAWL_BUILD_DIR:-$top/build}
doc=$top/docs/architecture.md
includes_only=0
[ "${1:-}" = "--includes-only" ] && includes_only=1

declare -A uses=()  # folder -> its "may use" entries, blank-separated
folders=()          # the table's folders, longest first (a file belongs to the deepest)

# The table: the rows after the header "| folder | may use |", up to the first line that is
# not a row. Every entry of both columns stands in backquotes.
while IFS= read -r line; do
  folder=$(sed -E 's/^\|[[:space:]]*`([^`]+)`.*/\1/' <<<"$line")
  rest=$(cut -d'|' -f3 <<<"$line")
  entries=$(grep -oE '`[^`]+`' <<<"$rest" | tr -d '`' | tr '\n' ' ' || true)
  uses[$folder]=$entries
  folders+=("$folder")
done < <(awk '/^\| folder \| may use \|/ {on = 1; getline; next}
              on && /^\|/ {print; next}
              on {exit}' "$doc")
if [ ${#folders[@]} -eq 0 ]; then
  echo "check-layers: no \"| folder | may use |\" table in $doc" >&2
  exit 1
fi
mapfile -t folders < <(printf '%s\n' "${folders[@]}" | awk '{print length, $0}' | sort -rn | cut -d' ' -f2-)

# The row a path belongs to: the longest folder of the table it lies in, or nothing.
row_of() {
  local path=$1 f
  for f in "${folders[@]}"; do
    if [[ $path == "$f"* ]]; then
      echo "$f"
      return
    fi
  done
}

# The system library a header of <...> belongs to, or nothing for the standard library
# and POSIX.
library_of() {
  case $1 in
    QPrint*) echo Qt6PrintSupport ;;
    QDBus*) echo Qt6DBus ;;
    QTest* | QSignalSpy | QAbstractItemModelTester) echo Qt6Test ;;
    Q*) echo Qt6Widgets ;;
    openssl/*) echo openssl ;;
    dlfcn.h) echo dl ;;
    sqlite3.h) echo sqlite3 ;;
    libxml/*) echo libxml-2.0 ;;
    re2/*) echo re2 ;;
    dtl/*) echo dtl ;;
    gtest/* | gmock/*) echo gtest ;;
    benchmark/*) echo benchmark ;;
  esac
}

allowed() {  # allowed FOLDER ENTRY
  local entry
  for entry in ${uses[$1]}; do [ "$entry" = "$2" ] && return 0; done
  return 1
}

failed=0

# Includes.
cd "$top"
while IFS= read -r file; do
  own=$(row_of "$file")
  if [ -z "$own" ]; then
    echo "$file: its folder has no row in $doc"
    failed=1
    continue
  fi
  dir=$(dirname "$file")
  while IFS= read -r hit; do
    number=${hit%%:*}
    include=${hit#*:}
    header=${include:1:${#include}-2}
    # The header the compiler finds: for "..." first beside the including file, then for
    # both forms from the top and from tests/ (the include folders); else a system header.
    target=
    if [[ $include == \"* && -e $dir/$header ]]; then
      target=$dir/$header
    elif [ -e "$header" ]; then
      target=$header
    elif [ -e "tests/$header" ]; then
      target=tests/$header
    elif [[ $include == \"*/* ]]; then
      target=$header
    fi
    if [ -n "$target" ]; then
      [[ $target == *..* || $target == ./* ]] && target=$(realpath -m --relative-to=. "$target")
      used=$(row_of "$target")
      [ -n "$used" ] || used=$(dirname "$target")/
      [ "$used" = "$own" ] && continue
      [[ $own == tests/* && $used == tests/* ]] && continue
      if ! allowed "$own" "$used"; then
        echo "$file:$number: includes $include: $own may not use $used"
        failed=1
      fi
    else
      library=$(library_of "$header")
      [ -n "$library" ] || continue
      if ! allowed "$own" "$library"; then
        echo "$file:$number: includes $include: $own may not use $library"
        failed=1
      fi
    fi
  done < <(grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*["<]' "$file" |
           sed -E 's/^([0-9]+):[[:space:]]*#[[:space:]]*include[[:space:]]*(["<][^">]*[">]).*/\1:\2/')
done < <(git ls-files --cached --others --exclude-standard -- '*.cpp' '*.h' | grep -v '^build')

[ $includes_only -eq 1 ] && exit $failed

# Calls, over libraries built from the sources as they stand. CMake writes one line per
# layer library, "FOLDER FILE", into the build.
"$top/scripts/build.sh" >/dev/null
declare -A library=()
while read -r folder file; do library[$folder]=$file; done <"$build/layer-libraries.txt"
for f in "${!library[@]}"; do
  if [ -z "${uses[$f]+set}" ]; then
    echo "check-layers: the library of $f has no row in $doc" >&2
    failed=1
  fi
done

# Each row's entries name rows of the table; and what a library folder may use takes in what
# those may use, since its library links their libraries.
for f in "${folders[@]}"; do
  [ -n "${library[$f]:-}" ] || continue
  for entry in ${uses[$f]}; do
    [[ $entry == */ ]] || continue
    if [ -z "${uses[$entry]+set}" ]; then
      echo "check-layers: $doc: $f may use $entry, which has no row" >&2
      failed=1
      continue
    fi
    for below in ${uses[$entry]}; do
      [[ $below == */ ]] || continue
      [ "$below" = "$f" ] && continue
      if ! allowed "$f" "$below"; then
        echo "check-layers: $doc: $f may use $entry, which uses $below: name it in $f's row" >&2
        failed=1
      fi
    done
  done
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for f in "${folders[@]}"; do
  own=${library[$f]:-}
  [ -n "$own" ] || continue
  if [ ! -f "$own" ]; then
    echo "check-layers: $own is not built (run scripts/build.sh)" >&2
    failed=1
    continue
  fi
  [[ $own == *.a ]] || continue  # a shared library is linked with --no-undefined as it is built
  archives=()
  shared=()
  system=()
  for entry in ${uses[$f]}; do
    if [[ $entry == */ ]]; then
      file=${library[$entry]:-}
      [ -n "$file" ] || continue
      if [[ $file == *.a ]]; then archives+=("$file"); else shared+=("$file"); fi
    elif flags=$(pkg-config --libs "$entry" 2>/dev/null); then
      read -ra words <<<"$flags"
      system+=("${words[@]}")
    else
      system+=("-l$entry")
    fi
  done
  if ! g++ -shared -o "$work/layer.so" -Wl,--no-undefined \
      -Wl,--whole-archive "$own" -Wl,--no-whole-archive \
      -Wl,--start-group "${archives[@]}" -Wl,--end-group "${shared[@]}" "${system[@]}" \
      -lpthread 2>"$work/link.txt"; then
    echo "$f calls what it may not use (linked against: ${uses[$f]}):"
    grep -E 'undefined reference|in function' "$work/link.txt" | sed -E "s|$top/||g; s/^[^:]*ld: //" |
      sed 's/^/  /' || cat "$work/link.txt"
    failed=1
  fi
done
exit $failed
