#!/usr/bin/env bash
# Syncs a small sample knowledge base into a fresh home with the sync program, Tidewell, and says
# where the result is. The server is the stand-in the tests use, on 127.0.0.1.
#
#     scripts/demo-sync.sh [home folder]     (default: a new folder under $TMPDIR or /tmp)
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default --target Tidewell nuo_account_setup nuo_sql_files nuo_shared_files

bin=build/default/bin
home="${1:-$(mktemp -d "${TMPDIR:-/tmp}/nuovault-demo.XXXXXX")}"
mkdir -p -m 700 "$home"
home="$(cd "$home" && pwd)"
export NUOVAULT_HOME="$home"
# The stand-in listens on 127.0.0.1; a proxy from the environment must not carry the requests.
export no_proxy=127.0.0.1,localhost NO_PROXY=127.0.0.1,localhost

coproc SERVER { exec python3 sync/tests/stand_in_server.py --data sync/tests/data/demo_kb.py; }
server_pid=$SERVER_PID
stop_server() {
  # End of its input stops the stand-in.
  exec {SERVER[1]}>&- 2>/dev/null || true
  wait "$server_pid" 2>/dev/null || true
}
trap stop_server EXIT
read -r port <&"${SERVER[0]}"
echo "demo: stand-in server on 127.0.0.1:$port"

# The home's settings: the shipped ones, with the stand-in as accounts server.
sed "s/^AccountsServer=.*/AccountsServer=127.0.0.1:$port/" build/default/share/nuovault/NuoVault.ini >"$home/NuoVault.ini"

# The account as the explorer leaves it before a sync: user name, stored password, "Download all data".
account="$home/Data/demo@example.com/"
printf '%s\n' demo | "$bin/nuo_account_setup" "$account" demo@example.com 1

set +e
"$bin/Tidewell" "/DatabasePath=$account"
code=$?
set -e
# The exit code is a signed byte.
[ "$code" -gt 127 ] && code=$((code - 256))

database="$account/index.db"
echo
echo "demo: Tidewell ended with exit code $code"
echo "demo: home:            $home"
echo "demo: account folder:  $account"
if [ -f "$home/NuoVault_log.txt" ]; then
  echo "demo: log:             $home/NuoVault_log.txt (UTF-16: iconv -f utf-16 -t utf-8 to read it)"
else
  echo "demo: log:             nothing was logged"
fi
echo "demo: folders, tags, documents and attachments in index.db:"
sqlite3 "$database" "SELECT '  folders:     ' || COUNT(DISTINCT DOCUMENT_LOCATION) FROM NUO_DOCUMENT;
  SELECT '  tag groups:  ' || COUNT(*) FROM NUO_TAG_GROUP;
  SELECT '  tags:        ' || COUNT(*) FROM NUO_TAG;
  SELECT '  documents:   ' || COUNT(*) FROM NUO_DOCUMENT;
  SELECT '  attachments: ' || COUNT(*) FROM NUO_DOCUMENT_ATTACHMENT;
  SELECT '  ' || DOCUMENT_LOCATION || DOCUMENT_TITLE FROM NUO_DOCUMENT ORDER BY DOCUMENT_LOCATION, DOCUMENT_TITLE;"
echo "demo: data files and attachments:"
(cd "$account" && find . -type f ! -name 'index.db*' -printf '  %P (%s bytes)\n' | sort)
exit "$code"
