#!/usr/bin/env bash
# Pictures of the windows (password prompt, search progress, main window) rendered by the
# real X11 platform under Xvfb, against simulated devices; saved in build/screenshots.
set -euo pipefail
DISPLAY= WAYLAND_DISPLAY= exec bash "$(dirname "$0")/demo.sh"
