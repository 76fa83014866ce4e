; NoDOS loader 245: three boot sectors, with the spinner and the progress bar.
BOOT_SECTORS    = 3
LOADING_DISPLAY = 1
RESIDENT_START  = $018E
.include "nodos_loader.inc"
