# Every 6502 program of the project, assembled into generated/resources/<name>.h.
# vorka_6502_program(<name> SOURCE ... CONFIG ... [ORIGINS ...])
# NoDOS loaders: linked at $0400 and $1400, so that the builder derives their relocation list.
set(VORKA_NODOS_LOADER_DEPENDS
    ${CMAKE_SOURCE_DIR}/resources/6502/nodos_loader.inc ${CMAKE_SOURCE_DIR}/resources/6502/atari.inc)
vorka_6502_program(loader274 SOURCE ${CMAKE_SOURCE_DIR}/resources/6502/loader274.s
    CONFIG ${CMAKE_SOURCE_DIR}/resources/6502/nodos_loader.cfg ORIGINS 0x0400 0x1400
    DEPENDS ${VORKA_NODOS_LOADER_DEPENDS})
vorka_6502_program(loader245 SOURCE ${CMAKE_SOURCE_DIR}/resources/6502/loader245.s
    CONFIG ${CMAKE_SOURCE_DIR}/resources/6502/nodos_loader.cfg ORIGINS 0x0400 0x1400
    DEPENDS ${VORKA_NODOS_LOADER_DEPENDS})
