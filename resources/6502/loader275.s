; NoDOS loader 275: four boot sectors, ZX02 unpacking, no loading display.
BOOT_SECTORS    = 4
LOADING_DISPLAY = 0
PACKING         = 1
RESIDENT_START  = $01A5
.include "nodos_loader.inc"
