; The I flag opened and closed inside the main loop while POKEY's timer 1 keeps an IRQ waiting: by CLI,
; PLP and RTI. Undocumented sequences and register reads and stores sit in between.
; Entry points: $2000 reset, $2003 NMI, $2006 IRQ. Counters: $80 main loop, $82 VBIs, $83 IRQs.
.include "hardware.inc"
.include "setup.inc"

.segment "CODE"
        jmp     start
        jmp     nmi
        jmp     irq

start:  START_CPU
        lda     #0
        sta     AUDCTL
        lda     #2
        sta     AUDF1
        lda     #IRQ_TIMER1
        sta     IRQEN
        sta     STIMER
        lda     #NMI_VBI
        sta     NMIEN

loop:   sei
        ldx     #9
@wait:  dex
        bne     @wait
        cli                     ; a waiting IRQ comes in after this
        nop
        sei
        ldy     VCOUNT
@hold:  dey
        bpl     @hold
        php
        pla
        and     #$FB
        pha
        plp                     ; clears I
        .byte   $07, $84        ; SLO $84
        .byte   $0F, $00, $D0   ; SLO $D000: a sequence that stores to a register
        lda     RANDOM
        sta     COLBK
        inc     $80
        jmp     loop

nmi:    pha
        inc     $82
        pla
        rti

irq:    TIMER1_IRQ $83
