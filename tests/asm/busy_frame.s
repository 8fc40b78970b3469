; A busy machine: 24 mode 2 lines with LMS and a DLI each (one every 8 scanlines), players and missiles
; on, POKEY timer 1 interrupting, and a main loop that reads and writes hardware registers.
; Entry points: $2000 reset, $2003 NMI, $2006 IRQ. Counters: $80 main loop, $81 DLIs, $82 VBIs, $83 IRQs.
.include "hardware.inc"
.include "setup.inc"

SCREEN  = $4000
CHARSET = $4800
PMAREA  = $5000

.segment "CODE"
        jmp     start
        jmp     nmi
        jmp     irq

start:  START_CPU
        ; character set: every glyph a stripe pattern, screen bytes 0-39 repeating
        ldx     #0
@chars: txa
        sta     CHARSET,x
        sta     CHARSET+$100,x
        sta     CHARSET+$200,x
        sta     CHARSET+$300,x
        inx
        bne     @chars
        ldy     #0
@screen:
        tya
        sta     SCREEN,y
        sta     SCREEN+$100,y
        sta     SCREEN+$200,y
        sta     SCREEN+$300,y
        iny
        bne     @screen
        ; player/missile graphics: solid bytes
        lda     #$FF
        ldx     #0
@pm:    sta     PMAREA+$300,x
        sta     PMAREA+$400,x
        sta     PMAREA+$500,x
        sta     PMAREA+$600,x
        sta     PMAREA+$700,x
        inx
        bne     @pm
        lda     #>PMAREA
        sta     PMBASE
        lda     #$03
        sta     GRACTL
        lda     #$60
        sta     HPOSP0
        lda     #$80
        sta     HPOSP1
        lda     #$A0
        sta     HPOSM0
        lda     #$46
        sta     COLPM0
        lda     #$86
        sta     COLPM1
        lda     #>CHARSET
        sta     CHBASE
        lda     #$02
        sta     CHACTL
        lda     #$0E
        sta     COLPF1
        lda     #$94
        sta     COLPF2
        lda     #<dlist
        sta     DLISTL
        lda     #>dlist
        sta     DLISTH
        lda     #(DMA_NORMAL | DMA_MISSILES | DMA_PLAYERS | DMA_PM_1LINE | DMA_DLIST)
        sta     DMACTL
        lda     #(NMI_DLI | NMI_VBI)
        sta     NMIEN
        ; timer 1 at the 64 kHz clock, AUDF1 = 20: an IRQ every few scanlines
        lda     #0
        sta     AUDCTL
        lda     #20
        sta     AUDF1
        lda     #IRQ_TIMER1
        sta     IRQEN
        sta     STIMER
        cli

loop:   lda     VCOUNT
        sta     COLBK
        lda     RANDOM
        and     #$F0
        sta     COLPF2
        lda     TRIG0
        sta     $90
        inc     $80
        bne     loop
        sta     WSYNC
        jmp     loop

nmi:    bit     NMIST
        bpl     vbi
        pha
        lda     $81
        sta     WSYNC
        sta     COLPF1
        inc     $81
        pla
        rti
vbi:    pha
        inc     $82
        lda     #0
        sta     HITCLR
        pla
        rti

irq:    TIMER1_IRQ $83

dlist:  .byte   DL_BLANK8, DL_BLANK8, DL_BLANK8
.repeat 24, i
        .byte   DL_DLI | DL_LMS | 2
        .word   SCREEN + (i * 40) .mod 1024
.endrepeat
        .byte   DL_JVB
        .word   dlist
