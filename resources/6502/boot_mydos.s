; Boot sectors of our MyDOS and WolfDOS templates: "M" in the flags byte, initialisation in the
; boot sectors at $07E0, 3 sector buffers of 256 bytes on a MEMLO base of $1C9F (drives are not
; configured here). MyDOS starts from code in its own boot sectors, which ours are not, so they
; only say on the screen that the disk boots no DOS.
        .include "boot_layout.inc"

start   = $0700
init    = $07E0
        .org    start
        boot_header 'M', 3, start, init
        jmp     entry
        dos2_configuration 3, 0, $1C9F, $0B15
entry:  no_dos_boot start + DOSSYS_FLAG_OFFSET
.ifdef WOLFDOS
        ; WolfDOS disks run their files *.WR0 to *.WR9 after booting: the pattern tells DOS
        ; tools which autorun names this disk takes.
        .byte   "????????WR0"
.endif

        ; The OS calls the initialisation only after a boot that succeeded, which ours never is.
        .res    init - *, 0
        rts
        end_of_boot_sectors start, 3
