; NoDOS loader 246: five boot sectors, ZX02 unpacking, with the spinner and the progress bar.
BOOT_SECTORS    = 5
LOADING_DISPLAY = 1
PACKING         = 1
RESIDENT_START  = $018E
.include "nodos_loader.inc"
