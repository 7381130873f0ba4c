#!/usr/bin/env bash
# "/a <window>" hands the password change to the host's "PwdChangePasswordA" with "SCRSAVE", the
# window and two zeros, and opens no window; without a usable window nothing is called. Runs in a
# prefix of its own whose system folder holds the MPR.DLL double, which records what it is given.
if [ -z "${FS_IN_PASSWORD_PREFIX:-}" ]; then
  export FS_IN_PASSWORD_PREFIX=1
  exec "$FS_SOURCE/tests/doubles/password/with-password-doubles" \
    "$FS_BINARY/tests/doubles/password" bash "$0" "$@"
fi
source "$FS_E2E_LIB"
dir=$(new_saver_dir)
saver=$(install_saver "$dir" "Harbour Lights")
printf '[Set]\r\nScrName=Harbour\r\n' > "$dir/Harbour Lights.002"
log="$dir/doubles.log"
FS_DOUBLE_LOG=$(winpath "$log")
export FS_DOUBLE_LOG
calls() { if [ -f "$log" ]; then tr -d '\r' < "$log"; fi; }

# The host's answer does not matter to the saver: it ends with 0 either way.
for answer in 0 1223; do
  rm -f "$log"
  result=$(FS_DOUBLE_CHANGE_ANSWER=$answer driver run 20000 "$(winpath "$saver")" /a 1234)
  check "'/a 1234' (host answers $answer) ends without a window" "exit=0 windows=0" "$result"
  check "'/a 1234' (host answers $answer) calls the change once for window 1234" \
    "PwdChangePasswordA SCRSAVE 1234 0 0" "$(calls)"
done

for args in "/a abc" "/a 0" "-A 12x"; do
  rm -f "$log"
  # shellcheck disable=SC2086
  result=$(driver run 20000 "$(winpath "$saver")" $args)
  check "'$args' ends without a window" "exit=0 windows=0" "$result"
  check "'$args' calls nothing" "" "$(calls)"
done
finish
