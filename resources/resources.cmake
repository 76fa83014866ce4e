# Every 6502 program of the project, assembled into generated/resources/<name>.h.
# vorka_6502_program(<name> SOURCE ... CONFIG ... [ORIGINS ...] [DEFINES ...])
# NoDOS loaders: linked at $0400 and $1400, so that the builder derives their relocation list.
set(VORKA_NODOS_LOADER_DEPENDS
    ${CMAKE_SOURCE_DIR}/resources/6502/nodos_loader.inc ${CMAKE_SOURCE_DIR}/resources/6502/atari.inc
    ${CMAKE_SOURCE_DIR}/resources/6502/zx02_unpack.inc
    ${CMAKE_SOURCE_DIR}/resources/6502/high_speed_sio.inc)
foreach(loader loader274 loader245 loader275 loader246 loader248 loader249)
    vorka_6502_program(${loader} SOURCE ${CMAKE_SOURCE_DIR}/resources/6502/${loader}.s
        CONFIG ${CMAKE_SOURCE_DIR}/resources/6502/nodos_loader.cfg ORIGINS 0x0400 0x1400
        DEPENDS ${VORKA_NODOS_LOADER_DEPENDS})
endforeach()

# The INIT routines that the builder puts into the streams, assembled as their stream bytes; the
# loading display in each form it takes, so that the builder fills in values only.
set(VORKA_6502_DIR ${CMAKE_SOURCE_DIR}/resources/6502)
function(vorka_init_routine name source)
    vorka_6502_program(${name} SOURCE ${VORKA_6502_DIR}/${source}
        CONFIG ${VORKA_6502_DIR}/init_routine.cfg DEFINES ${ARGN}
        DEPENDS ${VORKA_6502_DIR}/init_routine.inc ${VORKA_6502_DIR}/loading_display.inc
                ${VORKA_6502_DIR}/atari.inc ${VORKA_6502_DIR}/screen_editor.inc)
    set(VORKA_6502_TARGETS ${VORKA_6502_TARGETS} PARENT_SCOPE)
endfunction()
vorka_init_routine(basic_off basic_off.s)
vorka_init_routine(loading_text loading_text.s PROGRESS_BAR=0)
vorka_init_routine(loading_text_bar loading_text.s PROGRESS_BAR=1)
vorka_init_routine(loading_picture loading_picture.s SPINNER=0 PROGRESS_BAR=0)
vorka_init_routine(loading_picture_spinner loading_picture.s SPINNER=1 PROGRESS_BAR=0)
vorka_init_routine(loading_picture_bar loading_picture.s SPINNER=0 PROGRESS_BAR=1)
vorka_init_routine(loading_picture_spinner_bar loading_picture.s SPINNER=1 PROGRESS_BAR=1)
vorka_init_routine(intro_hook intro_hook.s)

# The menu program of menu disks, as it loads at $0700.
vorka_6502_program(menu SOURCE ${VORKA_6502_DIR}/menu.s CONFIG ${VORKA_6502_DIR}/menu.cfg
    DEPENDS ${VORKA_6502_DIR}/init_routine.inc ${VORKA_6502_DIR}/atari.inc
            ${VORKA_6502_DIR}/screen_editor.inc)

# Boot sectors of the disk templates, one program per DOS family; SpartaDOS boots load at $3000.
set(VORKA_BOOT_DIR ${CMAKE_SOURCE_DIR}/resources/6502)
foreach(program boot_atari_dos2 boot_oss_dos boot_mydos boot_atari_dos1 boot_dos2d boot_topdos
        boot_xdos_n boot_xdos_f boot_plain boot_sparta boot_dosxe)
    set(origin 0x0700)
    if(program STREQUAL "boot_sparta")
        set(origin 0x3000)
    endif()
    vorka_6502_program(${program} SOURCE ${VORKA_BOOT_DIR}/${program}.s
        CONFIG ${VORKA_BOOT_DIR}/boot.cfg ORIGINS ${origin}
        DEPENDS ${VORKA_BOOT_DIR}/boot_layout.inc ${VORKA_BOOT_DIR}/boot_xdos.inc)
endforeach()
