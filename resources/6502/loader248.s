; NoDOS loader 248: six boot sectors, high-speed SIO, with the spinner and the progress bar.
BOOT_SECTORS    = 6
LOADING_DISPLAY = 1
HIGH_SPEED      = 1
RESIDENT_START  = $0190
.include "nodos_loader.inc"
