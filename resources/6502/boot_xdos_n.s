; Boot sectors of our XDOS 2.43N template.
XDOS_VARIANT = $E0
        .include "boot_xdos.inc"
