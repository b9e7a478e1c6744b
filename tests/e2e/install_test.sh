#!/usr/bin/env bash
# cmake --install puts the program, its man page and the bash, zsh and fish completions under
# the prefix, and the installed program runs. zsh's completion goes to site-functions under any
# prefix but /usr, where Debian's zsh reads vendor-completions; there the man page is
# compressed.
BINARY=$1 GENERATOR=$2
source "$(dirname "$0")/lib.sh"
build=$(cd "$(dirname "$BINARY")/.." && pwd)
cmake --install "$build" --prefix "$E2E_DIR/prefix" >/dev/null
[ -x "$E2E_DIR/prefix/bin/logwatchtally" ] || fail "no bin/logwatchtally under the prefix"
[ -s "$E2E_DIR/prefix/share/man/man1/logwatchtally.1" ] || fail "no man page under the prefix"
grep -q '^\.TH LOGWATCHTALLY 1' "$E2E_DIR/prefix/share/man/man1/logwatchtally.1" || fail "man page header"
[ "$("$E2E_DIR/prefix/bin/logwatchtally" --version)" = "logwatchtally 1.0.0" ] || fail "--version"
prefix=$E2E_DIR/prefix/share
for file in bash-completion/completions/logwatchtally zsh/site-functions/_logwatchtally \
  fish/vendor_completions.d/logwatchtally.fish; do
  [ -s "$prefix/$file" ] || fail "no share/$file under the prefix"
done
[ ! -e "$prefix/zsh/vendor-completions" ] || fail "zsh's vendor-completions under another prefix than /usr"

DESTDIR=$E2E_DIR/staged cmake --install "$build" --prefix /usr >/dev/null
usr=$E2E_DIR/staged/usr/share
for file in bash-completion/completions/logwatchtally zsh/vendor-completions/_logwatchtally \
  fish/vendor_completions.d/logwatchtally.fish man/man1/logwatchtally.1.gz; do
  [ -s "$usr/$file" ] || fail "no /usr/share/$file in DESTDIR"
done
[ ! -e "$usr/zsh/site-functions" ] || fail "zsh's site-functions under /usr"
[ -x "$E2E_DIR/staged/usr/bin/logwatchtally" ] || fail "no /usr/bin/logwatchtally in DESTDIR"
echo "PASS install"
