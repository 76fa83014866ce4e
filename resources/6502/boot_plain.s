; Boot sectors of our templates whose DOS keeps no configuration we know (LiteDOS, SuperDOS,
; TT-DOS, Turbo DOS XE, TOP-DOS 1.5): the plain DOS 2 layout without any DOS's marks, so that no
; DOS tool takes it for a particular DOS. They load DOS.SYS as DOS 2 does and leave it to the
; initialisation at $1540.
        .include "boot_layout.inc"
        .include "boot_dos_sys.inc"

start   = $0700
dossys  = $07CB
        .org    start
        boot_header $00, 3, start, $1540
        jmp     entry
        dos2_configuration 3, %00000001, $1A7C, dossys
entry:  dos_sys_loader start, dossys
        end_of_boot_sectors start, 3
