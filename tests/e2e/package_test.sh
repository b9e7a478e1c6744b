#!/usr/bin/env bash
# cpack -G DEB makes a package for /usr: it unpacks into a scratch root (dpkg -x) and runs there,
# its Depends names libarchive, zlib and libsqlite3 (loaded at run time) and the C library, lintian finds no error,
# bash completes -f with the formats, the zsh and fish files parse, and --help, the man page and
# the three completions list the same long options. Without dpkg-deb the test skips, but not
# under CI (CI=true).
BINARY=$1 GENERATOR=$2
source "$(dirname "$0")/lib.sh"
build=$(cd "$(dirname "$BINARY")/.." && pwd)
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
cd "$E2E_DIR"

# A tool the test needs: a skip with its reason, or a failure under CI.
need() {
  command -v "$1" >/dev/null && return 0
  [ "${CI:-}" = true ] && fail "$1 is missing: CI must check the package with it"
  echo "SKIP $2: no $1 here" >&2
  return 1
}

need dpkg-deb "the Debian package" || exit 0
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$E2E_DIR/package" >cpack.txt 2>&1 ||
  fail "cpack: $(tail -5 cpack.txt)"
deb=$(ls "$E2E_DIR"/package/logwatchtally_*.deb)
[ -f "$deb" ] || fail "cpack made no .deb: $(tail -5 cpack.txt)"

depends=$(dpkg-deb -f "$deb" Depends)
grep -Eq '(^|, )libarchive[0-9]+ ' <<<"$depends" || fail "Depends lacks libarchive: $depends"
grep -Eq '(^|, )libc6 ' <<<"$depends" || fail "Depends lacks the C library: $depends"
grep -Eq '(^|, )libsqlite3-0 ' <<<"$depends" || fail "Depends lacks libsqlite3: $depends"
grep -Eq '(^|, )zlib1g ' <<<"$depends" || fail "Depends lacks zlib: $depends"

dpkg -x "$deb" root
usr=$E2E_DIR/root/usr
for file in bin/logwatchtally share/man/man1/logwatchtally.1.gz \
  share/doc/logwatchtally/copyright share/doc/logwatchtally/schema.sql \
  share/bash-completion/completions/logwatchtally \
  share/zsh/vendor-completions/_logwatchtally share/fish/vendor_completions.d/logwatchtally.fish; do
  [ -s "$usr/$file" ] || fail "the package lacks /usr/$file"
done
[ "$("$usr/bin/logwatchtally" --version)" = "logwatchtally 1.0.0" ] || fail "--version of the package"
"$usr/bin/logwatchtally" -f json "$source_dir/examples/CALLERS" >packaged.json ||
  fail "the packaged program's batch report: status $?"
"$BINARY" -f json "$source_dir/examples/CALLERS" >built.json
cmp -s packaged.json built.json || fail "the packaged program's report differs from the built one's"
zcat "$usr/share/man/man1/logwatchtally.1.gz" | grep -q '^\.TH LOGWATCHTALLY 1' ||
  fail "the compressed man page"

if command -v lintian >/dev/null; then
  # lintian says so when it runs as root; its findings are the lines with a tag.
  lintian "$deb" >lintian.txt 2>&1 || true
  ! grep -q '^E:' lintian.txt || fail "lintian: $(grep '^E:' lintian.txt | tr '\n' ' ')"
else
  need lintian "lintian's check of the package" || true
fi

# bash offers the formats after -f, the tables after --table=, the options after a dash.
bash_file=$usr/share/bash-completion/completions/logwatchtally
complete_bash() {
  bash -c 'source "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); _logwatchtally
    echo "${COMPREPLY[*]}"' - "$bash_file" "$@"
}
[ "$(complete_bash logwatchtally -f "")" = "text hardcopy json csv html bulletin jsonl sqlite" ] ||
  fail "bash after -f: $(complete_bash logwatchtally -f "")"
[ "$(complete_bash logwatchtally --table = c)" = "callers cities calls" ] ||
  fail "bash after --table=: $(complete_bash logwatchtally --table = c)"
[ "$(complete_bash logwatchtally --by=m)" = "month" ] || fail "bash --by=m: $(complete_bash logwatchtally --by=m)"
[ "$(complete_bash logwatchtally --no-)" = "--no-names --no-pager" ] ||
  fail "bash --no-: $(complete_bash logwatchtally --no-)"
mkdir logs && touch logs/CALLERS.1
[ "$(complete_bash logwatchtally -o logs/C)" = "logs/CALLERS.1" ] || fail "bash -o: files"
[ "$(complete_bash logwatchtally --state logs/C)" = "logs/CALLERS.1" ] || fail "bash --state: files"
[ "$(complete_bash logwatchtally -q log)" = "logs" ] || fail "bash LOG: folders and files"

zsh_file=$usr/share/zsh/vendor-completions/_logwatchtally
fish_file=$usr/share/fish/vendor_completions.d/logwatchtally.fish
if need zsh "the zsh completion's syntax"; then
  zsh -n "$zsh_file" || fail "zsh -n: the completion does not parse"
  # zsh itself, at a prompt in tmux, offers the formats after -f.
  mkdir -p zdot/functions && cp "$zsh_file" zdot/functions/
  printf '%s\n' "fpath=($E2E_DIR/zdot/functions \$fpath)" 'autoload -U compinit && compinit -u -D' \
    'logwatchtally() { :; }' "PS1='> '" >zdot/.zshrc
  socket="lwt-e2e-zsh-$$-$RANDOM"
  E2E_SOCKETS+=("$socket")
  tmux -L "$socket" new-session -d -x 100 -y 10 "ZDOTDIR=$E2E_DIR/zdot zsh -i"
  tmux -L "$socket" send-keys 'logwatchtally -f ' Tab
  for _ in $(seq 50); do
    tmux -L "$socket" capture-pane -p >zsh-screen.txt
    grep -q bulletin zsh-screen.txt && break
    sleep 0.1
  done
  grep -Eq '^bulletin +csv +hardcopy +html +json +jsonl +sqlite +text *$' zsh-screen.txt ||
    fail "zsh after -f: $(cat zsh-screen.txt)"
fi
if need fish "the fish completion"; then
  fish -n "$fish_file" || fail "fish -n: the completion does not parse"
  # fish itself offers the formats after -f.
  HOME=$E2E_DIR fish --no-config -c "source '$fish_file'; complete -C 'logwatchtally -f '" |
    cut -f1 >fish-formats.txt
  [ "$(tr '\n' ' ' <fish-formats.txt)" = "bulletin csv hardcopy html json jsonl sqlite text " ] ||
    fail "fish after -f: $(tr '\n' ' ' <fish-formats.txt)"
fi

# The same long options in --help, the man page and the three completions.
"$usr/bin/logwatchtally" --help | grep -oE '^ +(-[a-zA-Z], )?--[a-z-]+' | grep -oE -- '--[a-z-]+' |
  sort >help.txt
[ "$(wc -l <help.txt)" -ge 20 ] || fail "--help lists only $(wc -l <help.txt) options"
zcat "$usr/share/man/man1/logwatchtally.1.gz" | grep -A1 '^\.TP$' | grep -oE '^\.BR? .*' |
  grep -oE '\\-\\-[a-z\\-]+' | sed 's/\\//g' | sort >man.txt
complete_bash logwatchtally - | tr ' ' '\n' | grep -- '^--' | sort >bash.txt
grep -oE "(^|[ ,'{)])--[a-z-]+" "$zsh_file" | grep -oE -- '--[a-z-]+' | sort -u >zsh.txt
grep -oE ' -l [a-z-]+' "$fish_file" | sed 's/ -l /--/' | sort >fish.txt
for list in man bash zsh fish; do
  diff help.txt $list.txt >/dev/null ||
    fail "--help and the $list options differ: $(diff help.txt $list.txt | tr '\n' ' ')"
done
echo "PASS package"
