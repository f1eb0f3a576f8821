#!/bin/sh
# Checks that the folders of src/ stay one-way layers: a folder includes only
# the folders below it that the table says it uses, and its library links
# exactly the libraries of the folders it includes (CMakeLists.txt).
#
#   scripts/check_layers.sh
set -eu
cd "$(dirname "$0")/.."

# Each folder and the folders it may use, lowest first.
layers='
platform
text
screen     text platform
console    screen platform
settings   platform text
input      platform text
documents  platform text
dialog     screen platform
listing    input documents console screen platform text
packaging  documents console screen platform text
run        dialog settings listing packaging input documents console screen text platform
'

status=0
fail() {
  echo "layers: $1" >&2
  status=1
}

uses() { echo "$layers" | awk -v f="$1" '$1 == f { $1 = ""; print }'; }

# The table itself is one-way: a folder uses only folders listed before it,
# so no two folders can include each other, through others or directly.
above=$(echo "$layers" | awk 'NF { for (i = 2; i <= NF; ++i) if (!($i in seen)) print $1 " uses " $i ", which is not listed before it"; seen[$1] = 1 }')
[ -z "$above" ] || fail "the table in scripts/check_layers.sh is not one-way:
$above"

for dir in src/*/; do
  folder=$(basename "$dir")
  if ! echo "$layers" | awk '{ print $1 }' | grep -qx "$folder"; then
    fail "src/$folder is in no layer: add it to the table in scripts/check_layers.sh"
    continue
  fi
  allowed=" $(uses "$folder") "
  # The folders this one's sources include, each once.
  included=$(grep -h -o -E '^#include "[a-z_]+/' "$dir"*.h "$dir"*.cc 2>/dev/null |
             sed 's/^#include "//; s#/$##' | sort -u)
  for inc in $included; do
    [ "$inc" = "$folder" ] && continue
    [ -d "src/$inc" ] || continue
    case "$allowed" in
      *" $inc "*) ;;
      *) fail "src/$folder includes src/$inc, which is not below it:
$(grep -n -E "^#include \"$inc/" "$dir"*.h "$dir"*.cc)" ;;
    esac
  done
  # The library links what the sources include, no more and no less.
  linked=$(awk -v f="$folder" '
      /^kel_library\(/ {
        line = $0
        while (line !~ /\)/ && (getline more) > 0) line = line " " more
        gsub(/[()]/, " ", line)
        n = split(line, w, /[ \t]+/)
        if (w[3] == f) for (i = 4; i <= n; ++i) if (w[i] ~ /^kel_/) print substr(w[i], 5)
      }' CMakeLists.txt | sort -u)
  wanted=$(for inc in $included; do
             [ "$inc" != "$folder" ] && [ -d "src/$inc" ] && echo "$inc"
           done | sort -u)
  if [ "$linked" != "$wanted" ]; then
    fail "kel_$folder links {$(echo $linked)} but src/$folder includes {$(echo $wanted)}"
  fi
done

exit $status
