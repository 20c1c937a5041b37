#!/usr/bin/env bash
# The main command: installs what is needed, builds, syncs the sample knowledge base from the
# stand-in server into a fresh home (scripts/demo-sync.sh), then opens it in the explorer,
# Quillmere. Without a display it runs the picture tool offscreen instead: the main window on the
# home's account, the first folder that holds documents and its newest document in the reader, a
# picture of each of the five pages, and where they are.
#
#     scripts/demo.sh [home folder]     (default: a new folder under $TMPDIR or /tmp)
set -euo pipefail
cd "$(dirname "$0")/.."

home="${1:-$(mktemp -d "${TMPDIR:-/tmp}/nuovault-demo.XXXXXX")}"
scripts/demo-sync.sh "$home"
cmake --build --preset default --target Quillmere quillmere_pictures >/dev/null
home="$(cd "$home" && pwd)"
export NUOVAULT_HOME="$home"

# The reader's web engine runs its pages in a sandbox that cannot start as root.
if [ "$(id -u)" -eq 0 ]; then
  export QTWEBENGINE_DISABLE_SANDBOX=1
fi

echo
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  pictures="$home/pictures"
  QT_QPA_PLATFORM=offscreen build/default/bin/quillmere_pictures "$pictures"
  echo "demo: no display, so the explorer's main window ran offscreen; the pictures of its pages are in $pictures"
else
  echo "demo: starting the explorer, Quillmere, on $home"
  exec build/default/bin/Quillmere
fi
