#!/usr/bin/env bash
# The table of data formats (tests/e2e/data_formats.sh) with the Windows
# program under Wine: pelorama.exe started by e2e_overlay.bash, its pictures
# read by the system's picture loader. The soundtrack rows are those the
# Windows build's stream opener reads.
#
#   tests/win32/data_formats.sh BIN_DIR TOOLS_DIR
here="$(cd "$(dirname "$0")" && pwd)"
export E2E_OVERLAY="$here/e2e_overlay.bash"
export DATA_FORMATS_SOUND="${DATA_FORMATS_SOUND:-wav aiff tracker}"
exec bash "$here/../e2e/data_formats.sh" "$@"
