#!/usr/bin/env bash
# Syncs a small sample knowledge base into a fresh home with the sync program, Tidewell, and says
# where the result is. The server is the stand-in the tests use, on 127.0.0.1; it stops when this
# script ends.
#
#     scripts/demo-sync.sh [home folder]     (default: a new folder under $TMPDIR or /tmp)
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/demo-stand-in.sh

demo_build Tidewell nuo_account_setup nuo_sql_files nuo_shared_files
demo_start_server
demo_prepare_home "${1:-$(mktemp -d "${TMPDIR:-/tmp}/nuovault-demo.XXXXXX")}"
demo_sync
exit "$demo_sync_code"
