; Our own small DOS for the Free DOS templates, held in the disk's first sectors (which the
; formatter keeps out of the free map). At boot it runs the root directory's files *.AR0 to
; *.AR9 in the order of the digit, each loaded as a binary file with its INIT and RUN addresses
; called as a DOS calls them, and gives programs a D: handler that reads files (open, get bytes,
; close) and, in the read/write builds, writes them.
;
; Build parameters (ca65 -D), one set per group of catalogue rows:
;   DOS_SECTOR_SIZE 128 or 256: the disk's sectors after the first three (which are 128 bytes)
;   OPEN_FILES      1, 3 or 8: files a program may have open through D: at once
;   WRITES          0 or 1: D: writes files too
;   FREE_MAP        MAP_DOS2 (sector 360), MAP_DOS25 (360 and 1024) or MAP_MYDOS (360, 359, ...)
;   VTOC_SECTORS    the sectors of a MyDOS free map
;   FREEDOS2        0: the Free DOS disk layout (DOS 2 and 2.5); 1: the FreeDOS 2 layout (MyDOS
;                   file system, new files on 16-bit sector links)
;
; The OS reads the three 128-byte boot sectors; their continuation reads the rest of the DOS
; from sectors 4 onwards, whole sectors of the disk's size, and returns, so that the OS calls
; DOSINI: the DOS's initialisation, which sets MEMLO above the DOS and its buffers, puts D: into
; the handler table and, at the first call after the boot only, runs the autorun files.

        .include "boot_layout.inc"

MAP_DOS2  = 1
MAP_DOS25 = 2
MAP_MYDOS = 3

start   = $0700
second_part = start + 3 * SECTOR_BYTES  ; where sector 4 loads
CHANNELS = OPEN_FILES + 1               ; the programs' files and the autorun loader's
LOADER  = OPEN_FILES                    ; the autorun loader's channel

; DOS zero page ($43-$49, which the OS leaves to the DOS)
zbuf    = $43                           ; the sector buffer at work
zname   = $45                           ; a directory entry; a byte of the free map
zload   = $47                           ; where the binary loader stores

; Directory entry flags (DOS 2 family)
FLAG_DELETED    = $80
FLAG_IN_USE     = $40
FLAG_LOCKED     = $20
FLAG_DIRECTORY  = $10
FLAG_WIDE_LINKS = $04
FLAG_DOS2       = $02
FLAG_OPEN       = $01                   ; open for writing
ROOT_FIRST      = 361
ROOT_SLOTS      = 64
VTOC            = 360

        .org    start
        boot_header $00, 3, start, dos_init
        ; Not a JMP at byte 6, so that no DOS tool takes bytes 14-19 for a DOS.SYS record.
        clc
        bcc     continue

        ; What the DOS is and the autorun names it runs; DOS tools read both in the boot area.
.if FREEDOS2
        .byte   "vorka boot DOS, FreeDOS 2 layout"
.else
        .byte   "vorka boot DOS, FreeDOS layout"
.endif
autorun_pattern:
        .byte   "????????AR0"
autoruns_done:
        .byte   0

; The boot continuation: the rest of the DOS from sector 4 on. A read error is a BOOT ERROR, on
; which the OS tries again.
continue:
        lda     #<second_part
        sta     zbuf
        lda     #>second_part
        sta     zbuf+1
        lda     #4
        sta     sector
        lda     #0
        sta     sector+1
@next:  jsr     read_sector
        bcs     @failed
        clc
        lda     zbuf
        adc     #<DOS_SECTOR_SIZE
        sta     zbuf
        lda     zbuf+1
        adc     #>DOS_SECTOR_SIZE
        sta     zbuf+1
        inc     sector
        lda     sector
        cmp     #LAST_SECTOR + 1
        bne     @next
        clc
@failed:
        rts

        .include "boot_dos_sio.inc"

; DOSINI: after the boot and after every RESET. MEMLO is stored first, as FreeDOS stores it.
dos_init:
        lda     #<memlo_end
        sta     MEMLO
        lda     #>memlo_end
        sta     MEMLO+1
        jsr     install_handler
        ldx     #CHANNELS-1
        lda     #0
        sta     dir_sector
@close: sta     ch_mode,x
        dex
        bpl     @close
        lda     autoruns_done
        bne     @done
        inc     autoruns_done
        jmp     run_autoruns
@done:  rts

; D: into the handler table: over an entry for D: that is there, else into the first free one.
install_handler:
        ldx     #0
@find:  lda     HATABS,x
        beq     @put
        cmp     #'D'
        beq     @put
        inx
        inx
        inx
        cpx     #3 * 12
        bcc     @find
        rts
@put:   lda     #'D'
        sta     HATABS,x
        lda     #<handler_table
        sta     HATABS+1,x
        lda     #>handler_table
        sta     HATABS+2,x
        rts

; Runs *.AR0 to *.AR9 of the root directory, the first file of each name in turn. A file that
; cannot be loaded stops the boot with a line on the screen; nothing of it is run after the
; damage is found.
run_autoruns:
        lda     #'0'
        sta     autorun_digit
@digit: ldx     #9
@copy:  lda     autorun_pattern,x
        sta     pattern,x
        dex
        bpl     @copy
        lda     autorun_digit
        sta     pattern+10
        lda     #0
        sta     slot
        sta     dir_sector
        jsr     find_entry
        bcs     @absent
        ldx     #LOADER
        stx     channel
        jsr     open_read
        jsr     load_and_run
        bcc     @next
        cpy     #CIO_NAME_ERROR
        bne     damaged_autorun
        show    not_a_program_text, screen_texts
@absent:
        cpy     #CIO_NOT_FOUND
        bne     damaged_autorun
@next:  inc     autorun_digit
        lda     autorun_digit
        cmp     #'9'+1
        bne     @digit
        rts
damaged_autorun:
        show    damaged_text, screen_texts

        show_line_routine screen_texts
screen_texts:
        screen_line damaged_text, "autorun file is damaged"
        screen_line not_a_program_text, "autorun file is no program"

        .include "boot_dos_directory.inc"
        .include "boot_dos_file.inc"
        .include "boot_dos_loader.inc"
        .include "boot_dos_handler.inc"
.if WRITES
        .include "boot_dos_write.inc"
        .include "boot_dos_free_map.inc"
.endif

bit_masks:
        .byte   $80, $40, $20, $10, $08, $04, $02, $01

; The DOS fills whole sectors: three of 128 bytes, then sectors of the disk's size.
        .res    (DOS_SECTOR_SIZE - (* - second_part) .mod DOS_SECTOR_SIZE) .mod DOS_SECTOR_SIZE, 0
dos_end:
LAST_SECTOR = 3 + (dos_end - second_part) / DOS_SECTOR_SIZE
        ; Within the boot area that DOS tools search for the DOS's marks.
        .assert dos_end - start <= 3072, error, "the DOS does not fit its boot-sector budget"

; Variables and buffers behind the DOS, below MEMLO.
sector          = dos_end               ; 2: the sector to read or write
new_sector      = sector + 2            ; 2: a sector taken from the free map
slot            = new_sector + 2        ; a root directory slot
channel         = slot + 1              ; the channel at work
saved_x         = channel + 1
dir_sector      = saved_x + 1           ; low byte of the directory sector in dir_buffer, 0: none
autorun_digit   = dir_sector + 1
part_end        = autorun_digit + 1     ; file name parsing: end of the part being read
segment_end     = part_end + 1          ; 2: binary loader: last address of the segment
pattern         = segment_end + 2       ; 11: a file name, '?' matching any character
iocb_channel    = pattern + 11          ; 8: the channel of each IOCB
ch_mode         = iocb_channel + 8      ; per channel: 0 closed, OPEN_READ, OPEN_WRITE
ch_slot         = ch_mode + CHANNELS    ;   its directory slot
ch_link_mask    = ch_slot + CHANNELS    ;   $03: file-number links, $FF: 16-bit links
ch_next_lo      = ch_link_mask + CHANNELS ; reading: the next sector of the chain
ch_next_hi      = ch_next_lo + CHANNELS
ch_left_lo      = ch_next_hi + CHANNELS ;   reading: sectors the entry still counts;
ch_left_hi      = ch_left_lo + CHANNELS ;   writing: sectors written
ch_sector_lo    = ch_left_hi + CHANNELS ;   the sector in the buffer
ch_sector_hi    = ch_sector_lo + CHANNELS
ch_first_lo     = ch_sector_hi + CHANNELS ; writing: the first sector
ch_first_hi     = ch_first_lo + CHANNELS
ch_pos          = ch_first_hi + CHANNELS ;   reading: next byte in the buffer
ch_count        = ch_pos + CHANNELS     ;   bytes in the buffer
.if WRITES
scan_count      = ch_count + CHANNELS   ; 2: free map bytes still to search
mark_value      = scan_count + 2        ; $FF: mark free, 0: mark used
map_bit         = mark_value + 1
map_command     = map_bit + 1
map_direction   = map_command + 1
variables_end   = map_direction + 1
.else
variables_end   = ch_count + CHANNELS
.endif
dir_buffer      = variables_end
buffers         = dir_buffer + DOS_SECTOR_SIZE
.if WRITES
free_map        = buffers + CHANNELS * DOS_SECTOR_SIZE
  .if FREE_MAP = MAP_DOS25
FREE_MAP_SIZE   = 2 * SECTOR_BYTES      ; sector 360, then sector 1024
  .elseif FREE_MAP = MAP_MYDOS
FREE_MAP_SIZE   = VTOC_SECTORS * DOS_SECTOR_SIZE
  .else
FREE_MAP_SIZE   = DOS_SECTOR_SIZE
  .endif
memlo_end       = free_map + FREE_MAP_SIZE
.else
memlo_end       = buffers + CHANNELS * DOS_SECTOR_SIZE
.endif
