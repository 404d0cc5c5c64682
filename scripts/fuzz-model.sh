#!/usr/bin/env bash
# The model's fuzzer: scripts/fuzz.sh model [SECONDS] [WORKERS].
exec "$(dirname "$0")/fuzz.sh" model "$@"
