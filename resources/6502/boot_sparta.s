; Boot sectors of our SpartaDOS and BW-DOS templates. They load at $3000 and are entered at
; $3080, so byte 7 holds $80, by which SpartaDOS disks are known; bytes 9-47 are the volume
; record, written by the formatter. They only say on the screen that the disk boots no DOS.
        .include "boot_layout.inc"

start   = $3000
        .org    start
        boot_header $00, 3, start, $07E0
        jmp     entry
        .res    48 - 9, 0               ; +9 the volume record
        .res    start + SECTOR_BYTES - *, 0
        .assert * = $3080, error, "SpartaDOS boot code begins in sector 2"
entry:  no_dos_boot
        end_of_boot_sectors start, 3
