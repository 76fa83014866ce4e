; Boot sectors of our MyDOS and WolfDOS templates: "M" in the flags byte, initialisation in the
; boot sectors at $07E0, 3 sector buffers of 256 bytes on a MEMLO base of $1C9F (drives are not
; configured here).
        .include "boot_layout.inc"

start   = $0700
init    = $07E0
        .org    start
        boot_header 'M', 3, start, init
        jmp     entry
        dos2_configuration 3, 0, $1C9F, $0B15
entry:  boot_error

        ; The OS calls the initialisation only after a boot that succeeded, which ours never is.
        .res    init - *, 0
        rts
        end_of_boot_sectors start, 3
