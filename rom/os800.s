XL = 0
        .include "os.inc"
