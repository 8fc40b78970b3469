; 130XE: ANTIC shows extended bank 0 at $4000 while the CPU works on main RAM there.
; Character 1 (solid) is written into the bank, character 2 (right half lit) into main RAM.
.include "hardware.inc"
.include "setup.inc"

CHARSET = $3000
DLIST   = $3800
WINDOW  = $4000

.segment "CODE"
start:  START_CPU
        ldx     #7
@char:  lda     #$FF
        sta     CHARSET+8,x
        lda     #$0F
        sta     CHARSET+16,x
        dex
        bpl     @char
        lda     #$B3            ; CPU and ANTIC on main RAM
        sta     PORTB
        lda     #2
        jsr     fill
        lda     #$83            ; CPU and ANTIC on bank 0
        sta     PORTB
        lda     #1
        jsr     fill
        lda     #$93            ; CPU back on main RAM, ANTIC stays on bank 0
        sta     PORTB
        COPY_DLIST dl, dlend, DLIST
        SHOW_DLIST DLIST, CHARSET
        TEXT_COLOURS $90
        lda     #DMA_DLIST|DMA_NORMAL
        sta     DMACTL
loop:   jmp     loop

fill:   ldx     #39
@f:     sta     WINDOW,x
        dex
        bpl     @f
        rts

; Mode 2 on scanlines 32-39 from the window, then wait for VBLANK.
dl:     .byte   DL_BLANK8, DL_BLANK8, DL_BLANK8
        .byte   DL_LMS|$02, <WINDOW, >WINDOW
        .byte   DL_JVB, <DLIST, >DLIST
dlend:
