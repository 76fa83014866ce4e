; Boot sectors of our templates whose DOS keeps no configuration we know (LiteDOS, SuperDOS,
; TT-DOS, Turbo DOS XE, TOP-DOS 1.5, the Free DOS rows): the plain DOS 2 layout without any
; DOS's marks, so that no DOS tool takes it for a particular DOS.
        .include "boot_layout.inc"

start   = $0700
        .org    start
        boot_header $00, 3, start, $1540
        jmp     entry
        dos2_configuration 3, %00000001, $1A7C, $07CB
entry:  boot_error
        end_of_boot_sectors start, 3
