# Permissions do not stop root: under root, "${as_user[@]}" runs a command as nobody and `give`
# hands files to nobody; under another user both leave things as they are.
if [[ $(id -u) -eq 0 ]]; then
  as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups --)
  give() { chown -R nobody:nogroup "$@"; }
else
  as_user=()
  give() { :; }
fi
