; Boot sectors of our XDOS 2.43F (high-speed SIO) template.
XDOS_VARIANT = $EA
        .include "boot_xdos.inc"
