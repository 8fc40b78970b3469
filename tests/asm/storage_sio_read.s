; Reads a sector of D1 over the serial bus the way the OS does: the command frame goes out through
; SEROUT while PBCTL holds the command line low, and the serial-input interrupt stores each byte of
; the response at $3000 + count ($80 counts them). The main loop ends at `done` after 131 bytes.
; Entry points: $2000 reset, $2003 IRQ; the sector number is patched at $2006/$2007 by the test.
.include "hardware.inc"
.include "setup.inc"

BUFFER  = $3000
COUNT   = $80

.segment "CODE"
        jmp     start
        jmp     irq
sector: .word   1

start:  START_CPU
        lda     #0
        sta     COUNT
        sta     NMIEN
        lda     sector
        sta     frame+2
        lda     sector+1
        sta     frame+3
        lda     #IRQ_SERIN
        sta     IRQEN
        lda     #$3C            ; command line high, then low: a command frame follows
        sta     PBCTL
        lda     #$34
        sta     PBCTL
        ldx     #0
@send:  lda     frame,x
        sta     SEROUT
        inx
        cpx     #5
        bne     @send
        lda     #$3C
        sta     PBCTL
        cli
@wait:  lda     COUNT
        cmp     #131
        bne     @wait
        sei
done:   jmp     done

irq:    SAVE_AX
        ldx     COUNT
        lda     SERIN
        sta     BUFFER,x
        inc     COUNT
        lda     #0              ; acknowledge: the enable bit off, then on again
        sta     IRQEN
        lda     #IRQ_SERIN
        sta     IRQEN
        RESTORE_AX_RTI

frame:  .byte   $31, $52, 0, 0, 0
