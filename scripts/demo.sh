#!/usr/bin/env bash
# The main command: installs what is needed, builds, syncs the sample knowledge base from the
# stand-in server into a fresh home, then opens it in the explorer, Quillmere, with the stand-in
# still up, so that a sync, a new note's upload and a reminder can be tried from its window; the
# stand-in stops once the window is closed. Without a display it runs the picture tool offscreen
# instead: the main window on the home's account, the first folder that holds documents and its
# newest document in the reader, a picture of each of the five pages, and where they are.
#
#     scripts/demo.sh [home folder]     (default: a new folder under $TMPDIR or /tmp)
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/demo-stand-in.sh

demo_build Tidewell nuo_account_setup nuo_sql_files nuo_shared_files nuo_reminder_sound Quillmere quillmere_pictures
demo_start_server
demo_prepare_home "${1:-$(mktemp -d "${TMPDIR:-/tmp}/nuovault-demo.XXXXXX")}"
demo_sync
[ "$demo_sync_code" -eq 0 ] || exit "$demo_sync_code"

# The reader's web engine runs its pages in a sandbox that cannot start as root.
if [ "$(id -u)" -eq 0 ]; then
  export QTWEBENGINE_DISABLE_SANDBOX=1
fi

echo
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  pictures="$demo_home/pictures"
  QT_QPA_PLATFORM=offscreen "$demo_bin/quillmere_pictures" "$pictures"
  echo "demo: no display, so the explorer's main window ran offscreen; the pictures of its pages are in $pictures"
  exit 0
fi

demo_add_event
echo "demo: starting the explorer, Quillmere, on $demo_home"
echo "demo: the stand-in server stays up until the window is closed. To try there:"
echo "        - a sync: the right soft key (F2), Start Sync; it brings the calendar event"
echo "          \"Tea with Ada\" that was just put on the server, whose reminder comes at $demo_event_reminds"
echo "        - a new note: F2, New Note; the next sync uploads it"
set +e
"$demo_bin/Quillmere"
code=$?
set -e
echo
echo "demo: the stand-in server holds these documents now:"
demo_server_documents
# The explorer ends with 2 when its window is closed.
[ "$code" -eq 2 ] && code=0
exit "$code"
