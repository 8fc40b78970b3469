; A serial send of its own, without the OS: two bytes, each sent when POKEY asks for it (IRQST bit 4, the
; only source IRQEN enables, polled with interrupts masked), then a wait for output complete (IRQST bit 3).
; $80 holds IRQST just after the first write, $81 the lines counted while waiting, $82 is $FF when done.
.include "hardware.inc"
.include "setup.inc"

.segment "CODE"
start:  START_CPU
        lda     #IRQ_SEROUT
        sta     IRQEN
        lda     #$31
        sta     SEROUT
        lda     IRQST
        sta     $80
        lda     #IRQ_SEROUT
@need:  bit     IRQST           ; bit 4 low: the next byte is wanted
        bne     @need
        lda     #0              ; acknowledge
        sta     IRQEN
        lda     #IRQ_SEROUT
        sta     IRQEN
        lda     #$52
        sta     SEROUT
        lda     #0
        sta     $81
@done:  sta     WSYNC
        inc     $81
        lda     #IRQ_SERDONE
        bit     IRQST           ; bit 3 low: everything has left
        bne     @done
        lda     #$FF
        sta     $82
idle:   jmp     idle
