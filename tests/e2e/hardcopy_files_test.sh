#!/usr/bin/env bash
# The hardcopy and the files around it, whole sessions at 80x25: a destination that leads to
# CONFIG.LWT is refused with error 70 and the settings stay as they were; an existing hardcopy
# reached through a link is replaced whole (link and permissions kept); a hardcopy that fails
# part-way (ulimit -f, /dev/full) leaves the old one whole, no temporary file, and one error.
BINARY=$1 GENERATOR=$2
source "$(dirname "$0")/lib.sh"
PROGRAM=$BINARY

"$GENERATOR" --seed 1985 --records 3000 --distinct-files 96 "$E2E_DIR/CALLERS" >/dev/null
cd "$E2E_DIR"

checksums() { sha256sum "$@" | sed 's/ .*//' | tr '\n' ' '; }
# Everything in the folder but the status file, with the files of its folders.
left_files() { find . -path ./.exit-status -prune -o -print | sort | tr '\n' ' '; }

# Esc, then the question answered; waits for the end and sets status to the exit status.
session() {
  rm -f "$E2E_STATUS"
  start_program
  wait_for_text "F1=Page Stats"
  send_keys Escape
  wait_for_text "Do you want to output the statistics?"
  send_keys "$1" Enter
  status=$(wait_for_exit)
}

# --- the settings file as the destination, by its name and through a link ---
for destination in CONFIG.LWT ./CONFIG.LWT SETTINGS; do
  rm -f SETTINGS && ln -s CONFIG.LWT SETTINGS
  printf '"C","CALLERS","%s"\r\n\x1a' "$destination" > CONFIG.LWT
  before=$(checksums CONFIG.LWT CALLERS)
  session Y
  [ "$status" = 1 ] || fail "$destination: exit status $status"
  expect_screen_contains "Error  70  occured at line  2618"
  check_terminal_restored
  [ "$(checksums CONFIG.LWT CALLERS)" = "$before" ] || fail "$destination: CONFIG.LWT or CALLERS changed"
  [ "$(left_files)" = ". ./CALLERS ./CONFIG.LWT ./SETTINGS " ] || fail "$destination: files left: $(left_files)"
  tmux -L "$E2E_SOCKET" kill-server
  # The next start reads the settings as before.
  session N
  [ "$status" = 0 ] || fail "$destination: the next start ended with status $status"
  tmux -L "$E2E_SOCKET" kill-server
done
rm SETTINGS

# --- an old hardcopy reached through a link: replaced whole, link and permissions kept ---
mkdir reports
printf 'the report of last month\r\n\x1a' > reports/HARDCOPY.TXT
chmod 640 reports/HARDCOPY.TXT
ln -s reports/HARDCOPY.TXT HARDCOPY.TXT
printf '"C","CALLERS","HARDCOPY.TXT"\r\n\x1a' > CONFIG.LWT
session Y
[ "$status" = 0 ] || fail "link: exit status $status"
check_terminal_restored
[ "$(readlink HARDCOPY.TXT)" = reports/HARDCOPY.TXT ] || fail "the link was replaced"
[ "$(stat -c %a reports/HARDCOPY.TXT)" = 640 ] || fail "permissions $(stat -c %a reports/HARDCOPY.TXT)"
head -c 31 reports/HARDCOPY.TXT | grep -q "^RBBS-PC caller statistics from " ||
  fail "the new hardcopy is not in reports/HARDCOPY.TXT"
[ "$(tail -c 1 reports/HARDCOPY.TXT | od -An -tx1 | tr -d ' ')" = 1a ] || fail "no end-of-file byte"
[ "$(left_files)" = ". ./CALLERS ./CONFIG.LWT ./HARDCOPY.TXT ./reports ./reports/HARDCOPY.TXT " ] ||
  fail "files left: $(left_files)"
tmux -L "$E2E_SOCKET" kill-server
rm -r HARDCOPY.TXT reports

# --- a hardcopy that fails part-way: files may grow to 1024 bytes only ---
printf 'the report of last month\r\n%.0s' $(seq 200) > HARDCOPY.TXT
printf '\x1a' >> HARDCOPY.TXT
printf '"C","CALLERS","HARDCOPY.TXT"\r\n\x1a' > CONFIG.LWT
before=$(checksums HARDCOPY.TXT CONFIG.LWT CALLERS)
printf '#!/usr/bin/env bash\nulimit -f 1\nexec "%s"\n' "$PROGRAM" > "$E2E_DIR/.limited"
chmod +x "$E2E_DIR/.limited"
BINARY="$E2E_DIR/.limited"
session Y
BINARY=$PROGRAM
[ "$status" = 1 ] || fail "ulimit -f: exit status $status"
wait_for_text "Error  61  occured at line  1200"
check_terminal_restored
if screen_text | grep -q "while reporting"; then fail "ulimit -f: the error was reported twice"; fi
[ "$(checksums HARDCOPY.TXT CONFIG.LWT CALLERS)" = "$before" ] || fail "ulimit -f: the old hardcopy changed"
rm .limited
[ "$(left_files)" = ". ./CALLERS ./CONFIG.LWT ./HARDCOPY.TXT " ] || fail "ulimit -f: files left: $(left_files)"
tmux -L "$E2E_SOCKET" kill-server

# --- a device that refuses every byte: the first failure is the one reported ---
printf '"C","CALLERS","/dev/full"\r\n\x1a' > CONFIG.LWT
session Y
[ "$status" = 1 ] || fail "/dev/full: exit status $status"
wait_for_text "Error  61  occured at line  1170"
check_terminal_restored
if screen_text | grep -q "while reporting"; then fail "/dev/full: the error was reported twice"; fi
echo "PASS hardcopy files"
