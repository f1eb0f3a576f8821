#!/bin/sh
# Checks a package made by `make deb`: its fields, that it holds the files a
# sysop expects where Debian puts them, stripped, and that the tree it
# unpacks to runs (scripts/check-install.sh).
#   sh scripts/check-deb.sh build-deb/kel-lst_2.00-1_amd64.deb
set -eu
deb=$1
here=$(dirname "$0")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
  echo "check-deb: $*" >&2
  exit 1
}

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = kel-lst ] || fail "Package is $(field Package)"
[ "$(field Section)" = utils ] || fail "Section is $(field Section)"
# The libraries the binaries link, as dpkg-shlibdeps found them.
for lib in libc6 libncursesw6 zlib1g; do
  field Depends | grep -q "$lib" || fail "Depends lacks $lib: $(field Depends)"
done

dpkg-deb -x "$deb" "$work/root"
for f in usr/bin/kel_lst usr/share/man/man1/kel_lst.1.gz usr/share/doc/kel-lst/copyright \
  usr/share/doc/kel-lst/changelog.Debian.gz \
  usr/share/doc/kel-lst/kel_lst-list.schema.json \
  usr/share/doc/kel-lst/examples/demo/kel_lst.cfg \
  usr/share/doc/kel-lst/examples/systemd/kel-lst.service \
  usr/share/doc/kel-lst/examples/systemd/kel-lst.timer \
  usr/share/doc/kel-lst/examples/systemd/kel-lst@.service; do
  [ -f "$work/root/$f" ] || fail "no /$f"
done
for f in kel_lst sort.exe qsort.exe pkzip pkarc lha pak; do
  dir=/usr/libexec/kel_lst
  [ "$f" = kel_lst ] && dir=/usr/bin
  [ -x "$work/root$dir/$f" ] || fail "no program $dir/$f"
  file "$work/root$dir/$f" | grep -q ', stripped' || fail "$dir/$f is not stripped"
done
gzip -t "$work/root/usr/share/man/man1/kel_lst.1.gz" || fail "the manual page is not gzipped"
grep -q '^License: Expat' "$work/root/usr/share/doc/kel-lst/copyright" || fail "copyright lacks the licence"
# Everything owned by root, as dpkg will install it.
owners=$(dpkg-deb -c "$deb" | awk '{print $2}' | sort -u)
[ "$owners" = root/root ] || fail "files owned by $owners"

# The example units as systemd reads them, the services starting the
# unpacked program, the template's instance on the demo board; any remark
# (an unknown key, say) counts. Both services must be rated OK or better by
# systemd-analyze security (exposure at most 4.9).
examples=$work/root/usr/share/doc/kel-lst/examples/systemd
if command -v systemd-analyze >/dev/null 2>&1; then
  mkdir "$work/units"
  for f in kel-lst.service kel-lst.timer kel-lst@.service kel-lst@.timer kel-lst-failed@.service; do
    [ -f "$examples/$f" ] || fail "no /usr/share/doc/kel-lst/examples/systemd/$f"
    sed -e "s|^ExecStart=/usr/bin/kel_lst|ExecStart=$work/root/usr/bin/kel_lst|" \
      -e "s|/srv/bbs/%i|$work/root/usr/share/doc/kel-lst/examples/%i|" "$examples/$f" >"$work/units/$f"
  done
  (cd "$work/units" && for u in kel-lst.service kel-lst.timer kel-lst@demo.service kel-lst@demo.timer \
    kel-lst-failed@kel-lst@demo.service; do
    said=$(systemd-analyze verify --man=no "./$u" 2>&1) || fail "systemd refuses $u: $said"
    [ -z "$said" ] || fail "systemd remarks on $u: $said"
  done
  for u in kel-lst.service kel-lst@demo.service; do
    systemd-analyze security --offline=true --threshold=49 --no-pager "./$u" >"$work/security" 2>&1 ||
      fail "systemd-analyze security rates $u below OK: $(tail -n 1 "$work/security")"
  done) || exit 1
else
  echo "check-deb: no systemd-analyze here; the example units are not checked" >&2
fi

# lintian: no error and no warning; what it may say beside is in the
# package's overrides, each with its reason.
if command -v lintian >/dev/null 2>&1; then
  said=$(lintian --fail-on error,warning "$deb" 2>&1) || fail "lintian: $said"
  said=$(printf '%s\n' "$said" | grep -v 'running with root privileges' || true)
  [ -z "$said" ] || echo "$said" >&2
else
  echo "check-deb: no lintian here; the package is not checked by it" >&2
fi

sh "$here/check-install.sh" "$work/root/usr" share/doc/kel-lst
echo "check-deb: $deb is in order"
