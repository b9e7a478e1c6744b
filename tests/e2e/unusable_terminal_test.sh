#!/usr/bin/env bash
# Terminals the program cannot draw on: an unknown TERM, and one without cursor addressing
# (TERM=dumb), are refused with one line on standard error, status 1 and nothing written. The
# value of TERM is shown as log text is, as glyphs: an escape sequence in it is not obeyed.
BINARY=$1 GENERATOR=$2
source "$(dirname "$0")/lib.sh"
PROGRAM=$BINARY

# Starts the program through a script that sets TERM (the tmux command line cannot carry
# control bytes) and, when a second argument names a file, sends standard error there.
start_with_term() {
  local term=$1 errors=${2:-}
  {
    echo '#!/usr/bin/env bash'
    printf 'export TERM=%q\n' "$term"
    if [ -n "$errors" ]; then printf 'exec %q 2>%q\n' "$PROGRAM" "$errors"; else printf 'exec %q\n' "$PROGRAM"; fi
  } > "$E2E_DIR/.start"
  chmod +x "$E2E_DIR/.start"
  rm -f "$E2E_STATUS"
  BINARY="$E2E_DIR/.start" start_program
}

for term in dumb nosuchterminal; do
  start_with_term "$term"
  status=$(wait_for_exit)
  [ "$status" = 1 ] || fail "TERM=$term: exit status $status"
  wait_for_text "logwatchtally: cannot use the terminal type \"$term\""
  [ ! -e "$E2E_DIR/CONFIG.LWT" ] || fail "TERM=$term: the first-run dialogue wrote CONFIG.LWT"
  tmux -L "$E2E_SOCKET" kill-server
done

hostile=$'x\e]2;X\a\e[2J'
start_with_term "$hostile" "$E2E_DIR/.errors"
status=$(wait_for_exit)
[ "$status" = 1 ] || fail "hostile TERM: exit status $status"
expected='logwatchtally: cannot use the terminal type "x←]2;X•←[2J"'
[ "$(cat "$E2E_DIR/.errors")" = "$expected" ] || fail "hostile TERM: [$(cat -v "$E2E_DIR/.errors")]"
if LC_ALL=C grep -q $'[\x01-\x09\x0b-\x1f\x7f]' "$E2E_DIR/.errors"; then
  fail "a control byte reached standard error: $(od -c "$E2E_DIR/.errors")"
fi
tmux -L "$E2E_SOCKET" kill-server
# On the terminal itself: the title stays and the screen is not cleared.
start_with_term "$hostile"
status=$(wait_for_exit)
[ "$status" = 1 ] || fail "hostile TERM on the terminal: exit status $status"
wait_for_text 'logwatchtally: cannot use the terminal type "x←]2;X•←[2J"'
title=$(tmux -L "$E2E_SOCKET" display-message -p -t e2e '#{pane_title}')
[ "$title" != X ] || fail "TERM set the window title"
echo "PASS unusable terminal"
