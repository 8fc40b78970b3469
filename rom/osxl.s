XL = 1
        .include "os.inc"
