#!/usr/bin/env bash
# The layer check of the shared tools (beside the checkout, as CI places
# them): the library graph has no cycle and every include of a project header
# is covered by a declared link. Skipped, with a message, only when the
# tools are not there.
#   layer-check.sh SOURCE_DIR SCRATCH_BUILD_DIR
set -euo pipefail
tool="$1/../shared/tools/layer_check.py"
if [ ! -f "$tool" ]; then
  echo "layer check skipped: $tool not found"
  exit 77
fi
exec python3 "$tool" "$1" "$2"
