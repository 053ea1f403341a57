#!/bin/bash
# deb_test.sh PACKAGE.deb "RUN PACKAGES": the Debian package that make deb
# built, unpacked into a scratch root: it builds from what the Makefile
# installs, its program runs from there on the system's C++ runtime, and a
# software centre finds its metadata, entry and icons. (make deb-test runs
# lintian on it first.)
set -euo pipefail
package=$1
run_packages=$2
source_tree=$(cd "$(dirname "$0")/../.." && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() {
    echo "deb_test: $*" >&2
    failures=$((failures + 1))
}

# Build-Depends names every package the Makefile installs to build the
# program, less build-essential's (g++, make), which a package build has.
build_depends=$(sed -n '/^Build-Depends:/,/^[^ ]/p' "$source_tree/debian/control" | sed 's/^Build-Depends://')
for p in $run_packages; do
    case $p in g++ | make) continue ;; esac
    grep -qE "(^|[ ,])$p([ ,(]|$)" <<<"$build_depends" || fail "debian/control: Build-Depends lacks $p"
done

root=$scratch/root
dpkg -x "$package" "$root"
program=$root/usr/bin/nuclivo

version=$("$program" --version)
for line in "Copyright (C) 2026 The NUCLIVO authors" "License MIT" "There is NO WARRANTY" \
    "console-setup-linux $(dpkg-query -W -f='${Version}' console-setup-linux)"; do
    grep -qF "$line" <<<"$version" || fail "--version lacks '$line': $version"
done

# The distribution's build shares the system's libstdc++.
readelf -d "$program" | grep -q 'NEEDED.*libstdc++\.so' || fail "the program does not load libstdc++"

# One calculation on the screens, kept in the log, and the same on the command line.
mkdir "$scratch/work"
(cd "$scratch/work" && printf 'dp100\rmCi\rt14.3\rqq ' | "$program" --batch >/dev/null) || fail "the batch run failed"
grep -q 'Remaining activity:  *50.00345  *mCi' "$scratch/work/nuctemp.dat" || fail "the log lacks the result"
result=$("$program" calc --isotope P --activity 100 --unit mCi --days 14.3)
grep -qx 'Activity remaining 50.00345 mCi' <<<"$result" || fail "calc said: $result"

# The metadata as installed: its entry and icons are where it says, and the
# entry draws not even a hint (desktop-file-validate exits 0 on those).
if ! said=$(appstreamcli validate-tree --pedantic --no-net "$root" 2>&1) || grep -qE '^ *[IP]:' <<<"$said"; then
    fail "appstreamcli validate-tree: $said"
fi
if ! said=$(desktop-file-validate "$root/usr/share/applications/nuclivo.desktop" 2>&1) || [ -n "$said" ]; then
    fail "desktop-file-validate: $said"
fi

if [ "$failures" -ne 0 ]; then
    echo "deb_test: $failures failed" >&2
    exit 1
fi
echo "deb_test: $package passed"
