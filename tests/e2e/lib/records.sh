# Writers of compiled database records for the end-to-end scripts, byte for byte.
# Sourced, not run: source "$(dirname "$0")/lib/records.sh"

# Little-endian fields of the index record: FirstLine (4), LineCount (2), date (4 x 2), UseCount (4).
# Each prints escapes (\\xNN) that the caller's printf turns into bytes.
le32() { printf '\\x%02x\\x%02x\\x%02x\\x%02x' $(($1 & 255)) $((($1 >> 8) & 255)) $((($1 >> 16) & 255)) $((($1 >> 24) & 255)); }
le16() { printf '\\x%02x\\x%02x' $(($1 & 255)) $((($1 >> 8) & 255)); }
line_record() {  # text (at most 80 characters), padded with blanks to 81 bytes
  printf "$(printf '\\x%02x' "${#1}")"
  printf '%-80s' "$1"
}
