#!/bin/bash
# Runs GATETEST and STARTCHK in one DOSBox session and checks what they wrote.
#   run_in_dosbox.sh DOSBOX_RUN_SH TEST_EXE_DIR OUT_DIR
set -u
harness=$1 exe_dir=$2 out=$3
rm -rf "$out"
bash "$harness" "$exe_dir" "$out" "GATETEST.EXE Tail  check" "STARTCHK.EXE Tail  check" ||
    { echo "DOSBox session failed"; exit 1; }

status=0
echo "--- GATETEST (exit code $(cat "$out/RC1.TXT"))"
cat "$out/OUT1.TXT"
last=$(tail -n 1 "$out/OUT1.TXT")
if [ "$(cat "$out/RC1.TXT")" != 0 ] || ! [[ $last =~ ^[1-9][0-9]*\ passed,\ 0\ failed$'\r'$ ]]; then
    echo "GATETEST did not pass"
    status=1
fi

echo "--- STARTCHK (exit code $(cat "$out/RC2.TXT"))"
cat "$out/OUT2.TXT"
expected=$'BSS zero\r\nsmall model\r\ntail  Tail  check\r\n'
if [ "$(cat "$out/RC2.TXT")" != 0 ] || [ "$(cat "$out/OUT2.TXT"; echo .)" != "$expected." ]; then
    echo "STARTCHK output differs from:"
    printf '%s' "$expected" | od -c
    status=1
fi
exit $status
