; A tiny stand-in operating system for the program tests: starts a cartridge whose start address lies in
; $A000-$BFFF, else shows a blue background and waits.
        .include "hardware.inc"

        .segment "CODE"
reset:  sei
        cld
        ldx     #$FF
        txs
        lda     $BFFB
        cmp     #$A0
        bcc     nocart
        cmp     #$C0
        bcs     nocart
        jmp     ($BFFA)
nocart: lda     #$94
        sta     COLBK
idle:   jmp     idle
return: rti

        .segment "VECTORS"
        .word   return, reset, return
