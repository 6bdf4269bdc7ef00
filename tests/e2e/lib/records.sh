# Writers of compiled database records for the end-to-end scripts, byte for byte.
# Sourced, not run: source "$(dirname "$0")/lib/records.sh"

# Little-endian fields of the index record: FirstLine (4), LineCount (2), date (4 x 2), UseCount (4).
# Each prints escapes (\\xNN) that the caller's printf turns into bytes.
le32() { printf '\\x%02x\\x%02x\\x%02x\\x%02x' $(($1 & 255)) $((($1 >> 8) & 255)) $((($1 >> 16) & 255)) $((($1 >> 24) & 255)); }
le16() { printf '\\x%02x\\x%02x' $(($1 & 255)) $((($1 >> 8) & 255)); }
# index_record <first> <count> <uses> [<year> [<month> [<day> [<day-of-week>]]]]: the date added
# defaults to Thursday, 15 June 1995.
index_record() {
  printf "$(le32 "$1")$(le16 "$2")$(le16 "${4:-1995}")$(le16 "${5:-6}")$(le16 "${6:-15}")$(le16 "${7:-4}")$(le32 "$3")"
}
line_record() {  # text (at most 80 characters), padded with blanks to 81 bytes
  printf "$(printf '\\x%02x' "${#1}")"
  printf '%-80s' "$1"
}
