#!/bin/sh
# Prints the Maintainer field of `make deb`'s package, "Name <address>", as
# Debian's own tools find it: MAINTAINER when given whole, else DEBFULLNAME
# (or the name in DEBEMAIL="Name <address>") and DEBEMAIL (or EMAIL), else
# git's user.name and user.email. Without a name and an address it says
# which variables to set and fails: lintian rejects a package without.
set -eu
if [ -n "${MAINTAINER:-}" ]; then
  case $MAINTAINER in
    ?*' <'?*@?*'>') printf '%s\n' "$MAINTAINER" && exit 0 ;;
    *)
      echo "make deb: MAINTAINER is \"$MAINTAINER\", not \"Name <address>\"" >&2
      exit 1
      ;;
  esac
fi

name=${DEBFULLNAME:-}
address=${DEBEMAIL:-${EMAIL:-}}
case $address in
  *'<'*'>')
    [ -n "$name" ] || name=$(printf '%s\n' "$address" | sed 's/ *<.*//')
    address=$(printf '%s\n' "$address" | sed 's/.*<\(.*\)>.*/\1/')
    ;;
esac
if command -v git >/dev/null 2>&1; then
  [ -n "$name" ] || name=$(git config user.name 2>/dev/null || true)
  [ -n "$address" ] || address=$(git config user.email 2>/dev/null || true)
fi
case $address in
  ?*@?*) ;;
  *) address="" ;;
esac
if [ -z "$name" ] || [ -z "$address" ]; then
  echo "make deb: no maintainer for the package: set DEBFULLNAME and DEBEMAIL" \
    "(or git's user.name and user.email), or MAINTAINER=\"Name <address>\"" >&2
  exit 1
fi
printf '%s <%s>\n' "$name" "$address"
