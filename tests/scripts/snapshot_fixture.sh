# Helpers of the tests that configure a copy of this source tree with no
# ../shared beside it, as a clone from a public host is, and fetch Open
# Watcom from a local stand-in for its release host. Sourced; needs $scratch.

# copy_tree SOURCE_DIR DESTINATION: the files git knows of (committed or
# not, deleted ones left out), else everything but the build folders.
copy_tree() {
  local src="$1" dest="$2"
  mkdir -p "$dest"
  if git -C "$src" rev-parse --show-toplevel > /dev/null 2>&1; then
    (cd "$src" && git ls-files -z --cached --others --exclude-standard |
      while IFS= read -r -d '' file; do [ -e "$file" ] && printf '%s\0' "$file"; done |
      tar --null -T - -cf -) | tar -C "$dest" -xf -
  else
    (cd "$src" && tar --exclude=./build --exclude='./build-*' --exclude=./dist -cf - .) |
      tar -C "$dest" -xf -
  fi
}

# make_snapshot WPP FOLDER: FOLDER/ow-snapshot.tar.xz in the layout of Open
# Watcom v2's snapshot (the installed tree, tar'ed from its root, so every
# entry starts with ./): binl64/ with the host tools beside WPP, h/ with the
# headers beside their folder, and pieces of other hosts and targets, which
# the build must leave out of its cache.
make_snapshot() {
  local bin; bin=$(dirname "$1")
  local folder="$2" stage
  stage=$(mktemp -d "$scratch/stage.XXXXXX")
  mkdir -p "$stage/binl64" "$stage/binnt64" "$stage/lib286/dos" "$folder"
  for tool in wpp wlink wasm wlib; do
    [ -f "$bin/$tool" ] && cp -a "$bin/$tool" "$stage/binl64/"
  done
  cp -a "$bin/../h" "$stage/h"
  echo "not a Linux tool" > "$stage/binnt64/wpp.exe"
  echo "not a header" > "$stage/lib286/dos/clibs.lib"
  echo "a tool of another name" > "$stage/binl64/wpp386"
  tar -C "$stage" -cJf "$folder/ow-snapshot.tar.xz" .
  rm -rf "$stage"
}

# start_server FOLDER [PORT]: serves FOLDER on 127.0.0.1; sets server_pid
# and server_port; requests go to $scratch/requests.log.
start_server() {
  rm -f "$scratch/port"
  node "$(dirname "${BASH_SOURCE[0]}")/snapshot_server.js" "$1" "$scratch/port" \
    "$scratch/requests.log" "${2:-0}" &
  server_pid=$!
  local tries=0
  while [ ! -s "$scratch/port" ]; do
    tries=$((tries + 1))
    if [ $tries -gt 100 ] || ! kill -0 "$server_pid" 2> /dev/null; then
      echo "FAILED: the snapshot server did not start" >&2; exit 1
    fi
    sleep 0.1
  done
  server_port=$(cat "$scratch/port")
}

stop_server() {
  if [ -n "${server_pid:-}" ]; then
    kill "$server_pid" 2> /dev/null
    wait "$server_pid" 2> /dev/null
    server_pid=""
  fi
}
