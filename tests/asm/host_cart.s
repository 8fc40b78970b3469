; An 8 KB cartridge for the program tests: red background above scanline 128, green below.
        .include "hardware.inc"

        .segment "CODE"
start:  lda     VCOUNT
        cmp     #64
        bcs     lower
        lda     #$34
        sta     COLBK
        jmp     start
lower:  lda     #$C6
        sta     COLBK
        jmp     start

        .segment "HEADER"
        .word   start           ; start address
        .byte   0               ; a cartridge is present
        .byte   4               ; boot the cartridge
        .word   start           ; init address
