# Sourced by scripts/demo.sh and scripts/demo-sync.sh, from the repository root: the build, the
# test stand-in server (Python's xmlrpc.server on 127.0.0.1) with the demo's knowledge base, a home
# whose account talks to it, and a run of the sync program, Tidewell, on that account.

demo_bin=build/default/bin

# Installs what is needed and builds the named targets, saying what it does meanwhile.
demo_build() {
  scripts/install-deps.sh
  echo "demo: configuring the build in build/default"
  cmake --preset default >/dev/null
  echo "demo: building $* (a few minutes the first time; the steps are counted below)"
  cmake --build --preset default --target "$@"
}

# Starts the stand-in and sets demo_port. It stops at demo_stop_server, or when the script ends.
demo_start_server() {
  # The stand-in listens on 127.0.0.1; a proxy from the environment must not carry the requests.
  export no_proxy=127.0.0.1,localhost NO_PROXY=127.0.0.1,localhost
  coproc DEMO_SERVER { exec python3 sync/tests/stand_in_server.py --data sync/tests/data/demo_kb.py; }
  demo_server_pid=$DEMO_SERVER_PID
  trap demo_stop_server EXIT
  read -r demo_port <&"${DEMO_SERVER[0]}"
  echo "demo: stand-in server on 127.0.0.1:$demo_port"
}

demo_stop_server() {
  [ -n "${demo_server_pid:-}" ] || return 0
  # End of its input stops the stand-in.
  exec {DEMO_SERVER[1]}>&- 2>/dev/null || true
  wait "$demo_server_pid" 2>/dev/null || true
  demo_server_pid=
}

# One command to the running stand-in; its one-line JSON answer goes to demo_server_answer. Never
# from a subshell (a pipe, a command substitution), where the stand-in's descriptors are closed.
demo_server_command() {
  printf '%s\n' "$1" >&"${DEMO_SERVER[1]}"
  read -r demo_server_answer <&"${DEMO_SERVER[0]}"
}

# Makes the home (NUOVAULT_HOME) with the stand-in as its accounts server and the demo's account
# as the explorer leaves it before a sync: user name, stored password, "Download all data".
demo_prepare_home() {
  mkdir -p -m 700 "$1"
  demo_home="$(cd "$1" && pwd)"
  export NUOVAULT_HOME="$demo_home"
  sed "s/^AccountsServer=.*/AccountsServer=127.0.0.1:$demo_port/" build/default/share/nuovault/NuoVault.ini \
    >"$demo_home/NuoVault.ini"
  demo_account="$demo_home/Data/demo@example.com/"
  printf '%s\n' demo | "$demo_bin/nuo_account_setup" "$demo_account" demo@example.com 1
}

# Runs Tidewell on the account, sets demo_sync_code to its exit code and says what it brought.
demo_sync() {
  set +e
  "$demo_bin/Tidewell" "/DatabasePath=$demo_account"
  demo_sync_code=$?
  set -e
  # The exit code is a signed byte.
  [ "$demo_sync_code" -gt 127 ] && demo_sync_code=$((demo_sync_code - 256))

  echo
  echo "demo: Tidewell ended with exit code $demo_sync_code"
  echo "demo: home:            $demo_home"
  echo "demo: account folder:  $demo_account"
  if [ -f "$demo_home/NuoVault_log.txt" ]; then
    echo "demo: log:             $demo_home/NuoVault_log.txt (UTF-16: iconv -f utf-16 -t utf-8 to read it)"
  else
    echo "demo: log:             nothing was logged"
  fi
  echo "demo: folders, tags, documents and attachments in index.db:"
  sqlite3 "$demo_account/index.db" "SELECT '  folders:     ' || COUNT(DISTINCT DOCUMENT_LOCATION) FROM NUO_DOCUMENT;
    SELECT '  tag groups:  ' || COUNT(*) FROM NUO_TAG_GROUP;
    SELECT '  tags:        ' || COUNT(*) FROM NUO_TAG;
    SELECT '  documents:   ' || COUNT(*) FROM NUO_DOCUMENT;
    SELECT '  attachments: ' || COUNT(*) FROM NUO_DOCUMENT_ATTACHMENT;
    SELECT '  ' || DOCUMENT_LOCATION || DOCUMENT_TITLE FROM NUO_DOCUMENT ORDER BY DOCUMENT_LOCATION, DOCUMENT_TITLE;"
  echo "demo: data files and attachments:"
  (cd "$demo_account" && find . -type f ! -name 'index.db*' -printf '  %P (%s bytes)\n' | sort)
}

# Puts a calendar event on the stand-in whose reminder is due two minutes from now, for a sync
# from the explorer's window to bring; prints when it reminds.
demo_add_event() {
  # No process substitution here: its descriptor could be one of the stand-in's.
  local made
  made="$(python3 scripts/demo_event.py sync/tests/data/demo_kb.py)"
  demo_server_command "${made%%$'\n'*}"
  demo_event_reminds="${made##*$'\n'}"
}

# The titles of the documents the stand-in holds now, uploads from the explorer included.
demo_server_documents() {
  demo_server_command '{"cmd": "kb"}'
  python3 -c '
import json, sys
for document in json.load(sys.stdin)["kb"]["documents"]:
    print("  " + document.get("document_category", "") + document.get("document_title", ""))' <<<"$demo_server_answer"
}
