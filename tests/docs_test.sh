#!/bin/sh
# SPDX-License-Identifier: BSL-1.0
# The README and docs/*.md as a reader uses them, so that they cannot drift
# from the code: the command blocks they mark run against this build, and
# every relative link leads somewhere.
#
# A marker line just before a fenced block says what to do with it:
#   <!-- check: output [ONLY] -->  each "$ command" line runs, in order in
#                                  one shell, and what it prints (stdout
#                                  and stderr) must be the lines beneath
#                                  it, up to the next "$ "
#   <!-- check: file NAME -->      the block is written to NAME, for the
#                                  blocks after it
# ONLY (a preset, i686, x86_64 or portable, or an arithmetic, x87 or soft)
# keeps a block to the builds it names. Each document's blocks run in a
# directory of their own, where build/PRESET is this build and cdiv is on
# the PATH; /opt/divdc3 stands for a prefix inside that directory.
# usage: docs_test.sh SOURCE_DIR BUILD_DIR CDIV WORK_DIR PRESET x87|soft
set -u
source=$(realpath "$1") build=$(realpath "$2") cdiv=$(realpath "$3") work=$4 preset=$5 arithmetic=$6
rm -rf "$work"
mkdir -p "$work"
work=$(realpath "$work")
PATH=$(dirname "$cdiv"):$PATH
export PATH
failures=0
fail() { printf 'FAIL: %s\n' "$*"; failures=$((failures + 1)); }

# Splits DOC's marked blocks into DIR/N.body, with DIR/list holding
# "N KIND ARGUMENT" per block, in the document's order.
split_blocks() {
  awk -v dir="$2" '
    /^<!-- check: .* -->$/ {
      marker = $0; sub(/^<!-- check: /, "", marker); sub(/ -->$/, "", marker)
      pending = 1; next
    }
    pending && /^```/ { pending = 0; inside = 1; n++; body = dir "/" n ".body"; printf "" > body
      split(marker, m, " "); print n, m[1], (m[2] == "" ? "-" : m[2]) >> (dir "/list"); next }
    pending && NF { print "marker without a fenced block after it: <!-- check: " marker " -->" > "/dev/stderr"
      bad = 1; pending = 0 }
    inside && /^```/ { inside = 0; close(body); next }
    inside { print > body }
    END { if (pending || inside) { print "a marked block does not end" > "/dev/stderr"; bad = 1 }
      exit bad }
  ' "$1"
}

# Output block N in DIR: its commands run in order in one shell, so that
# an export holds for the commands after it, and each prints the lines shown
# beneath it.
check_output() {
  n=0
  printf 'cd "%s"\n' "$1" > "$1/$2.sh"
  while IFS= read -r line; do
    case $line in
      '$ '*)
        n=$((n + 1))
        printf '%s\n' "${line#\$ }" > "$1/cmd$n"
        : > "$1/want$n"
        printf '{\n%s\n} > "%s" 2>&1\n' "$(printf '%s\n' "${line#\$ }" | sed "s|/opt/divdc3|$1/opt/divdc3|g")" \
          "$1/got$n" >> "$1/$2.sh"
        ;;
      *)
        [ $n -gt 0 ] || { fail "$doc block $2: output before its first \$ command: $line"; return; }
        printf '%s\n' "$line" >> "$1/want$n"
        ;;
    esac
  done < "$1/$2.body"
  [ $n -gt 0 ] || { fail "$doc block $2: no \$ command"; return; }
  sh "$1/$2.sh"
  i=1
  while [ $i -le $n ]; do
    sed -i "s|$1/opt/divdc3|/opt/divdc3|g" "$1/got$i"
    cmp -s "$1/want$i" "$1/got$i" ||
      fail "$doc block $2, $(cat "$1/cmd$i"), prints otherwise:
$(diff "$1/want$i" "$1/got$i")"
    i=$((i + 1))
  done
}

total=0
for path in "$source/README.md" "$source"/docs/*.md; do
  doc=${path#"$source"/}
  dir=$work/$(echo "$doc" | tr / _)
  mkdir -p "$dir/build" "$dir/opt"
  ln -s "$build" "$dir/build/$preset"
  : > "$dir/list"
  split_blocks "$path" "$dir" || fail "$doc: its markers do not parse"
  ran=0
  while read -r n kind argument; do
    if [ "$kind" = file ]; then
      cp "$dir/$n.body" "$dir/$argument"
      continue
    fi
    case $argument in
      -|"$preset"|"$arithmetic") ;;
      i686|x86_64|portable|x87|soft) continue ;;
      *) fail "$doc block $n: unknown build '$argument'"; continue ;;
    esac
    ran=$((ran + 1))
    if [ "$kind" = output ]; then
      check_output "$dir" "$n"
    else
      fail "$doc block $n: unknown check '$kind'"
    fi
  done < "$dir/list"
  total=$((total + ran))
  [ "$doc" = README.md ] && [ $ran -lt 4 ] && fail "README.md: $ran blocks ran here, not its examples"
done

# Headings as a renderer names them: lower case, punctuation dropped,
# spaces to hyphens; none from inside a fenced block.
anchors() {
  awk '/^```/ { fenced = !fenced; next } !fenced && /^#+ / { sub(/^#+ /, ""); print }' "$1" |
    tr 'A-Z' 'a-z' | sed -e 's/[^a-z0-9 _-]//g' -e 's/ /-/g'
}
links=0
for path in "$source/README.md" "$source"/docs/*.md; do
  doc=${path#"$source"/}
  here=$(dirname "$path")
  for target in $(grep -o '](\([^)]*\))' "$path" | sed 's/^](\(.*\))$/\1/'); do
    case $target in http://*|https://*|mailto:*) continue ;; esac
    links=$((links + 1))
    file=${target%%#*} anchor=
    case $target in *'#'*) anchor=${target#*#} ;; esac
    [ -n "$file" ] && to=$here/$file || to=$path
    if [ ! -e "$to" ]; then
      fail "$doc links to $target: no such file"
    elif [ -n "$anchor" ] && ! anchors "$to" | grep -qxF -- "$anchor"; then
      fail "$doc links to $target: no such heading"
    fi
  done
done
[ $links -gt 0 ] || fail "no relative link found at all"

if [ $failures -ne 0 ]; then
  echo "$failures documentation checks failed"
  exit 1
fi
echo "documentation checks passed: $total blocks run, $links links followed"
