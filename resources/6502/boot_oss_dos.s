; Boot sectors of our OSS templates (DOS XL, OS/A+, SmartDOS): the DOS 2 layout the OSS DOSes
; keep, 3 sector buffers, drives 1 and 2, MEMLO base $1A7C. They load DOS.SYS as DOS 2 does and
; leave it to the DOS's initialisation at $1540.
        .include "boot_layout.inc"
        .include "boot_dos_sys.inc"

start   = $0700
dossys  = $07CB
        .org    start
        boot_header $00, 3, start, $1540
        jmp     entry
        dos2_configuration 3, %00000011, $1A7C, dossys
entry:  dos_sys_loader start, dossys

        ; The OSS DOSes begin with STA $43 at sector 2 byte 99 ($07E3); DOS tools read it there.
        .res    $07E3 - *, 0
        .byte   $85, $43
        end_of_boot_sectors start, 3
