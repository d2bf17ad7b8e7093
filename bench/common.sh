# Shared by the benchmark scripts (sourced, from the project's root folder).

# Stops with a line naming the first of the given programs that is missing.
require_tools() {
  local tool
  for tool in "$@"; do
    [ -x "$tool" ] || { echo "missing $tool (run ./scripts/setup)" >&2; exit 1; }
  done
}

# Makes the run's scratch folder $tmp (removed on exit) with a private runtime folder, so that
# the program's instance lock belongs to these runs only; the given subfolders are made in it.
make_scratch() {
  tmp=$(mktemp -d)
  trap 'rm -rf "$tmp"' EXIT
  mkdir -p "$tmp/run"
  local sub
  for sub in "$@"; do mkdir -p "$tmp/$sub"; done
  chmod 700 "$tmp/run"
  export XDG_RUNTIME_DIR="$tmp/run"
}

# The median of one column (1-based) of a file of space-separated numbers.
median() {
  cut -d' ' -f"$1" "$2" | sort -g | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'
}
