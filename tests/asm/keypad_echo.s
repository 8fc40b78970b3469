; The 5200 keypad: the IRQ handler stores each KBCODE of a keyboard interrupt at $0700 + count ($80
; counts them) and counts BREAK interrupts (the keypad's SHIFT-like codes) in $81. POKEY sits at $E800
; on the 5200. Entry points: $2000 reset, $2003 IRQ.
.include "setup.inc"

KBCODE5 = $E809
IRQEN5  = $E80E
IRQST5  = $E80E
NMIEN5  = $D40E

KEYS    = $0700
COUNT   = $80
BREAKS  = $81

.segment "CODE"
        jmp     start
        jmp     irq

start:  START_CPU
        lda     #0
        sta     COUNT
        sta     BREAKS
        sta     NMIEN5
        lda     #$C0
        sta     IRQEN5
        cli
@loop:  jmp     @loop

irq:    SAVE_AX
        lda     IRQST5
        bmi     @key
        inc     BREAKS
        jmp     @done
@key:   ldx     COUNT
        lda     KBCODE5
        sta     KEYS,x
        inc     COUNT
@done:  lda     #0              ; acknowledge both, then enable again
        sta     IRQEN5
        lda     #$C0
        sta     IRQEN5
        RESTORE_AX_RTI
