; NoDOS loader 249: seven boot sectors, high-speed SIO and ZX02 unpacking, with the spinner and the
; progress bar.
BOOT_SECTORS    = 7
LOADING_DISPLAY = 1
PACKING         = 1
HIGH_SPEED      = 1
RESIDENT_START  = $018A
.include "nodos_loader.inc"
