; Players and missiles over a mode 2 line whose left half is lit (solid glyphs) and right half PF2
; background. Each frame, once the line has been drawn, the 16 collision registers are copied to
; $0600-$060F, HITCLR clears them and $0610 counts the copies. Entry: $2000 reset.
.include "hardware.inc"
.include "setup.inc"

SCREEN  = $4000
CHARSET = $4800
DLIST   = $3000
COPIES  = $0610

.segment "CODE"
start:  START_CPU
        lda     #0
        sta     NMIEN
        sta     COPIES
        ; glyph 0 blank, glyph 1 solid
        ldx     #7
@glyph: lda     #0
        sta     CHARSET,x
        lda     #$FF
        sta     CHARSET+8,x
        dex
        bpl     @glyph
        ; screen: 20 solid glyphs, then 20 blanks
        ldx     #39
@screen:
        lda     #0
        cpx     #20
        bcs     @put
        lda     #1
@put:   sta     SCREEN,x
        dex
        bpl     @screen
        ; display list: 24 blank scanlines, one mode 2 line, wait for VBLANK
        ldx     #0
@dl:    lda     dlist,x
        sta     DLIST,x
        inx
        cpx     #dlist_end-dlist
        bne     @dl
        SHOW_DLIST DLIST, CHARSET
        TEXT_COLOURS $94
        lda     #$00
        sta     COLBK
        ; objects written by the CPU (no player/missile DMA)
        ldx     #7
@objs:  lda     objects,x
        sta     HPOSP0,x
        dex
        bpl     @objs
        lda     #$FF
        sta     GRAFP0
        sta     GRAFP1
        sta     GRAFP2
        sta     GRAFP3
        lda     #$C3            ; missile 0 and missile 3
        sta     GRAFM
        lda     #$46
        sta     COLPM0
        lda     #$86
        sta     COLPM1
        lda     #$C6
        sta     COLPM2
        lda     #$26
        sta     COLPM3
        lda     #$01
        sta     PRIOR
        lda     #0
        sta     GRACTL
        lda     #DMA_DLIST|DMA_NORMAL
        sta     DMACTL
        sta     HITCLR
frame:  lda     VCOUNT          ; wait for a new frame...
        bne     frame
@late:  lda     VCOUNT          ; ...and for the mode line to be behind the beam
        cmp     #40
        bcc     @late
        ldx     #15
@copy:  lda     M0PF,x
        sta     $0600,x
        dex
        bpl     @copy
        sta     HITCLR
        inc     COPIES
        jmp     frame

; HPOSP0-3, HPOSM0-3: pixel x = 2 * HPOS - 80; the playfield starts at pixel 16.
objects:
        .byte   124, 128, 200, 40, 126, 0, 0, 210

dlist:  .byte   DL_BLANK8, DL_BLANK8, DL_BLANK8
        .byte   DL_LMS|2, <SCREEN, >SCREEN
        .byte   DL_JVB, <DLIST, >DLIST
dlist_end:
