; Two display-list interrupts on mode 6 lines: the first changes COLPF0 in the middle of its scanline,
; the second waits for the end of the line (WSYNC) and changes COLBK. The VBI puts both back.
; Entry points: $2000 reset, $2003 NMI.
.include "hardware.inc"
.include "setup.inc"

CHARSET = $3000
SCREEN  = $3400
DLIST   = $3800
dlicount = $80

.segment "CODE"
        jmp     start
        jmp     nmi

start:  START_CPU
        lda     #$FF            ; character 1: solid
        ldx     #7
@char:  sta     CHARSET+8,x
        dex
        bpl     @char
        lda     #$01            ; every screen byte is character 1 in COLPF0
        ldx     #39
@scr:   sta     SCREEN,x
        dex
        bpl     @scr
        COPY_DLIST dl, dlend, DLIST
        SHOW_DLIST DLIST, CHARSET
        lda     #$22
        sta     COLPF0
        lda     #DMA_DLIST|DMA_NORMAL
        sta     DMACTL
        lda     #NMI_DLI|NMI_VBI
        sta     NMIEN
loop:   jmp     loop

nmi:    bit     NMIST
        bpl     vbi
        pha
        sta     NMIRES
        lda     dlicount
        bne     second
        inc     dlicount
        lda     #$44
        sta     COLPF0
        pla
        rti
second: lda     #$36
        sta     WSYNC
        sta     COLBK
        pla
        rti
vbi:    pha
        sta     NMIRES
        lda     #0
        sta     dlicount
        sta     COLBK
        lda     #$22
        sta     COLPF0
        pla
        rti

; Blank scanlines 8-31, mode 6 on 32-39 (DLI) and 40-47 (DLI), blank 48-55, then wait for VBLANK.
dl:     .byte   DL_BLANK8, DL_BLANK8, DL_BLANK8
        .byte   DL_DLI|DL_LMS|$06, <SCREEN, >SCREEN
        .byte   DL_DLI|$06
        .byte   DL_BLANK8
        .byte   DL_JVB, <DLIST, >DLIST
dlend:
