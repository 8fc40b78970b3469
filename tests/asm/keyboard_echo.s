; Echoes the keyboard: the IRQ handler stores each KBCODE of a keyboard interrupt at $0700 + count
; ($80 counts them) and counts BREAK interrupts in $81; the main loop keeps SKSTAT in $82.
; Entry points: $2000 reset, $2003 IRQ.
.include "hardware.inc"
.include "setup.inc"

KEYS    = $0700
COUNT   = $80
BREAKS  = $81
STATUS  = $82

.segment "CODE"
        jmp     start
        jmp     irq

start:  START_CPU
        lda     #0
        sta     COUNT
        sta     BREAKS
        sta     NMIEN
        lda     #IRQ_KEY|IRQ_BREAK
        sta     IRQEN
        cli
@loop:  lda     SKSTAT
        sta     STATUS
        jmp     @loop

irq:    SAVE_AX
        lda     IRQST
        and     #IRQ_BREAK
        bne     @key
        inc     BREAKS
        lda     #IRQ_KEY        ; acknowledge BREAK: its enable bit off, then on again
        sta     IRQEN
        jmp     @done
@key:   ldx     COUNT
        lda     KBCODE
        sta     KEYS,x
        inc     COUNT
        lda     #IRQ_BREAK      ; acknowledge the key interrupt the same way
        sta     IRQEN
@done:  lda     #IRQ_KEY|IRQ_BREAK
        sta     IRQEN
        RESTORE_AX_RTI
