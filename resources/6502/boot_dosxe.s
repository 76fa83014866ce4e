; Boot sectors of our DOS XE templates: flags "X", entered through JMP $0730 (bytes 7-8 read
; 1840, by which DOS XE disks are known); the volume fields in bytes 9-47 are written by the
; formatter. They only say on the screen that the disk boots no DOS.
        .include "boot_layout.inc"

start   = $0700
        .org    start
        boot_header 'X', 3, start, entry
        jmp     entry
        .res    $0730 - *, 0            ; +9 the volume fields
entry:  no_dos_boot
        end_of_boot_sectors start, 3
