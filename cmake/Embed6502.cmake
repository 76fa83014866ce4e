# Our 6502 programs are assembled at build time with ca65/ld65 and compiled in as byte arrays.
set(VORKA_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
set(VORKA_6502_TARGETS "")
file(MAKE_DIRECTORY ${VORKA_GENERATED_DIR}/resources)
find_program(VORKA_CA65 ca65 REQUIRED)
find_program(VORKA_LD65 ld65 REQUIRED)

# vorka_6502_program(<name> SOURCE <file.s> CONFIG <file.cfg> [ORIGINS <addr> ...]
#                    [DEFINES <symbol>=<value> ...] [DEPENDS <file> ...])
# Assembles <file.s> once (ca65 -D for each define, so one source can give several variants),
# links it once per origin (ld65 -S <addr>, the cfg uses %S as its start) and writes
# generated/resources/<name>.h with the arrays atr::resources::<name>0, <name>1, ...
# Linking at two origins lets the code derive a relocation list that cannot drift from the source.
function(vorka_6502_program name)
    cmake_parse_arguments(ARG "" "SOURCE;CONFIG" "ORIGINS;DEFINES;DEPENDS" ${ARGN})
    if(NOT ARG_ORIGINS)
        set(ARG_ORIGINS 0)
    endif()
    set(work ${CMAKE_BINARY_DIR}/6502/${name})
    file(MAKE_DIRECTORY ${work})
    set(object ${work}/${name}.o)
    set(defines "")
    foreach(define IN LISTS ARG_DEFINES)
        list(APPEND defines -D ${define})
    endforeach()
    get_filename_component(source_dir ${ARG_SOURCE} DIRECTORY)
    add_custom_command(OUTPUT ${object}
        COMMAND ${VORKA_CA65} -I ${source_dir} -I ${CMAKE_SOURCE_DIR}/resources/6502 ${defines}
                -o ${object} ${ARG_SOURCE}
        DEPENDS ${ARG_SOURCE} ${ARG_DEPENDS}
        COMMENT "ca65 ${name}")
    set(binaries "")
    set(index 0)
    foreach(origin IN LISTS ARG_ORIGINS)
        set(binary ${work}/${name}${index}.bin)
        add_custom_command(OUTPUT ${binary}
            COMMAND ${VORKA_LD65} -C ${ARG_CONFIG} -S ${origin} -o ${binary} ${object}
            DEPENDS ${object} ${ARG_CONFIG}
            COMMENT "ld65 ${name} at ${origin}")
        list(APPEND binaries ${binary})
        math(EXPR index "${index} + 1")
    endforeach()
    set(header ${VORKA_GENERATED_DIR}/resources/${name}.h)
    add_custom_command(OUTPUT ${header}
        COMMAND ${CMAKE_COMMAND} -DNAME=${name} -DOUTPUT=${header} "-DINPUTS=${binaries}"
                -P ${CMAKE_SOURCE_DIR}/cmake/BinToHeader.cmake
        DEPENDS ${binaries} ${CMAKE_SOURCE_DIR}/cmake/BinToHeader.cmake
        COMMENT "embed ${name}"
        VERBATIM)
    add_custom_target(vorka_6502_${name} DEPENDS ${header})
    set(VORKA_6502_TARGETS ${VORKA_6502_TARGETS} vorka_6502_${name} PARENT_SCOPE)
endfunction()
