; GTIA mode 9 chart of the 256 colours: every line shows luminances 0-15 from left to right, and a DLI
; every eight lines steps COLBK's hue, so 16 bands of eight lines show hues 0-15.
; Entry points: $2000 reset, $2003 NMI.
.include "hardware.inc"
.include "setup.inc"

SCREEN  = $3000
HUE     = $80

.segment "CODE"
        jmp     start
        jmp     nmi

start:  START_CPU
        ldx     #39             ; bytes $01, $23 ... $EF: two pixels each, high nibble first
@fill:  txa
        and     #7
        tay
        lda     pairs,y
        sta     SCREEN,x
        dex
        bpl     @fill
        lda     #<dl
        sta     DLISTL
        lda     #>dl
        sta     DLISTH
        lda     #$40            ; GTIA mode 9
        sta     PRIOR
        lda     #0
        sta     COLBK
        lda     #DMA_DLIST|DMA_NORMAL
        sta     DMACTL
        lda     #NMI_DLI|NMI_VBI
        sta     NMIEN
loop:   jmp     loop

nmi:    bit     NMIST
        bpl     @vbi
        pha
        lda     HUE
        clc
        adc     #$10
        sta     HUE
        sta     WSYNC
        sta     COLBK
        pla
        rti
@vbi:   pha
        lda     #0
        sta     HUE
        sta     COLBK
        sta     NMIRES
        pla
        rti

pairs:  .byte   $01, $23, $45, $67, $89, $AB, $CD, $EF

; Three blank groups, then 128 mode 15 lines from the same 40 bytes, a DLI on every eighth (in place:
; it is longer than a page).
dl:     .byte   DL_BLANK8, DL_BLANK8, DL_BLANK8
.repeat 128, i
.if (i & 7) = 7
        .byte   DL_DLI|DL_LMS|$0F, <SCREEN, >SCREEN
.else
        .byte   DL_LMS|$0F, <SCREEN, >SCREEN
.endif
.endrepeat
        .byte   DL_JVB, <dl, >dl
.assert >dl >> 2 = >* >> 2, error, "the display list crosses a 1 KB boundary"
