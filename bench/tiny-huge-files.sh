# Tiny files that declare a huge image, written by hand in a few kilobytes, for the
# benches that need them: sourced, not run.
#   - write_fax_page WIDTH HEIGHT OUT: a blank CCITT G4 page (libtiff decodes it row
#     by row);
#   - write_rle_bmp WIDTH HEIGHT OUT: an 8-bit run-length BMP whose codes end the
#     bitmap at once (Qt's plugin decodes it once it has read the whole file).

# Little-endian integers of 2 and 4 bytes, as printf escapes.
le16() { printf '\\x%02x\\x%02x' $(($1 & 255)) $(($1 >> 8 & 255)); }
le32() { printf '\\x%02x\\x%02x\\x%02x\\x%02x' $(($1 & 255)) $(($1 >> 8 & 255)) $(($1 >> 16 & 255)) $(($1 >> 24 & 255)); }

# A blank G4 page: each row of a page with no change codes as one bit (V0).
write_fax_page() {
    local width=$1 height=$2 out=$3
    local data=$((height / 8 + 3)) entries=8
    local offset=$((8 + 2 + entries * 12 + 4))
    {
        printf 'II*\0'; printf "$(le32 8)$(le16 $entries)"
        # tag, type (3 short, 4 long), count 1, value
        printf "$(le16 256)$(le16 4)$(le32 1)$(le32 "$width")"
        printf "$(le16 257)$(le16 4)$(le32 1)$(le32 "$height")"
        printf "$(le16 258)$(le16 3)$(le32 1)$(le32 1)"     # 1 bit a sample
        printf "$(le16 259)$(le16 3)$(le32 1)$(le32 4)"     # CCITT G4
        printf "$(le16 262)$(le16 3)$(le32 1)$(le32 0)"     # white is zero
        printf "$(le16 273)$(le16 4)$(le32 1)$(le32 $offset)"
        printf "$(le16 278)$(le16 4)$(le32 1)$(le32 "$height")"
        printf "$(le16 279)$(le16 4)$(le32 1)$(le32 $data)"
        printf "$(le32 0)"
        head -c $((height / 8)) /dev/zero | tr '\0' '\377'
        printf '\x00\x10\x01'                               # end of block
    } >"$out"
}

# An 8-bit run-length BMP whose codes end the bitmap at once.
write_rle_bmp() {
    local width=$1 height=$2 out=$3
    local offset=$((14 + 40 + 1024))
    {
        printf "BM$(le32 $((offset + 2)))$(le32 0)$(le32 $offset)"
        printf "$(le32 40)$(le32 "$width")$(le32 "$height")$(le16 1)$(le16 8)$(le32 1)$(le32 2)"
        printf "$(le32 2835)$(le32 2835)$(le32 256)$(le32 0)"
        for ((i = 0; i < 256; i++)); do
            local grey
            grey=$(printf '\\x%02x' $i)
            printf "$grey$grey$grey\\x00"
        done
        printf '\x00\x01'
    } >"$out"
}
