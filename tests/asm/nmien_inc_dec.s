; 800XL: NMIs turned off by INC NMIEN and on again by DEC NMIEN, with the OS ROM switched out and the NMI
; vector in the RAM under it. $80 counts VBIs; $81 holds the count after three frames with NMIs off, $82
; the count after three more with them on, $83 is $FF when done.
.include "hardware.inc"
.include "setup.inc"

.segment "CODE"
start:  START_CPU
        lda     #NMI_VBI
        sta     NMIEN
        inc     NMIEN           ; all NMIs off: the read gives $FF, the write $00
        lda     #$FE            ; OS ROM out, RAM under it
        sta     PORTB
        lda     #<nmi
        sta     $FFFA
        lda     #>nmi
        sta     $FFFB
        lda     #0
        sta     $80
        jsr     frames
        lda     $80
        sta     $81
        dec     NMIEN           ; $FE: DLI and VBI on
        jsr     frames
        lda     $80
        sta     $82
        lda     #$FF
        sta     $83
done:   jmp     done

; Three frame ends, found by VCOUNT's return to 0.
frames: ldx     #3
@wait:  lda     VCOUNT
        bne     @wait
@line0: lda     VCOUNT
        beq     @line0
        dex
        bne     @wait
        rts

nmi:    inc     $80
        sta     NMIRES
        rti
