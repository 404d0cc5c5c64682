#!/usr/bin/env bash
# The table of data formats (tests/e2e/data_formats.sh) with the Windows
# program under Wine: pelorama.exe started by e2e_overlay.bash, its pictures
# read by the system's picture loader, its soundtrack by the same stream
# opener and codecs as on Linux (every row).
#
#   tests/win32/data_formats.sh BIN_DIR TOOLS_DIR
here="$(cd "$(dirname "$0")" && pwd)"
export E2E_OVERLAY="$here/e2e_overlay.bash"
exec bash "$here/../e2e/data_formats.sh" "$@"
