; Scrolling and CHACTL set through the registers: HSCROL 2, VSCROL 3, inverse characters shown solid.
; Character 1 lights one pixel per row (row r at pixel r); screen byte 4 is character 1, byte 5 its
; inverse. A vertically scrolled mode 2 line at scanline 32, then the region's last line.
.include "hardware.inc"
.include "setup.inc"

CHARSET = $3000
SCREEN  = $3400
DLIST   = $3800

.segment "CODE"
start:  START_CPU
        lda     #$80
        ldx     #0
@char:  sta     CHARSET+8,x
        lsr     a
        inx
        cpx     #8
        bne     @char
        lda     #1
        sta     SCREEN+4
        sta     SCREEN+52
        lda     #$81
        sta     SCREEN+5
        COPY_DLIST dl, dlend, DLIST
        SHOW_DLIST DLIST, CHARSET
        TEXT_COLOURS $90
        lda     #2
        sta     HSCROL
        lda     #3
        sta     VSCROL
        sta     CHACTL
        lda     #DMA_DLIST|DMA_NORMAL
        sta     DMACTL
loop:   jmp     loop

dl:     .byte   DL_BLANK8, DL_BLANK8, DL_BLANK8
        .byte   DL_LMS|DL_VSCROL|DL_HSCROL|$02, <SCREEN, >SCREEN
        .byte   DL_HSCROL|$02
        .byte   DL_JVB, <DLIST, >DLIST
dlend:
