; NoDOS loader 274: two boot sectors, plain loading (no loading display, no packing).
BOOT_SECTORS    = 2
LOADING_DISPLAY = 0
RESIDENT_START  = $01A3
.include "nodos_loader.inc"
