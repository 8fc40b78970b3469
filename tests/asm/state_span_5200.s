; A 40 KB 5200 cartridge with two bank windows, busy in the ways a saved state must carry: each frame
; (at VCOUNT 100) it selects the next banks at $4000 and $5000 by reading their select addresses, logs
; both banks' marks and retunes two voices. Banks at $4000 are filled with $10 + their number, those
; at $5000 with $20 + theirs.
VCOUNT  = $D40B
AUDF1   = $E800
AUDC1   = $E801
AUDF2   = $E802
AUDC2   = $E803
AUDCTL  = $E808
SKCTL   = $E80F
FRAMES  = $80
LOGAT   = $81
LOG     = $1000         ; per frame: the mark at $4000, the mark at $5000

.repeat 4, b
        .res $1000, $10 + b
.endrepeat
.repeat 4, b
        .res $1000, $20 + b
.endrepeat

        .org $A000
START:  lda #0
        sta FRAMES
        sta LOGAT
        sta AUDCTL
        lda #3
        sta SKCTL
FRAME:  lda VCOUNT
        cmp #100
        bne FRAME
        inc FRAMES
        lda FRAMES
        and #3
        tax
        lda $4FF6,x             ; bank x at $4000
        lda FRAMES
        lsr a
        lsr a
        and #3
        tax
        lda $5FF6,x             ; bank x at $5000
        ldx LOGAT
        lda $4000
        sta LOG,x
        lda $5000
        sta LOG+$100,x
        inc LOGAT
        lda FRAMES
        sta AUDF1
        lda #$A8
        sta AUDC1
        lda FRAMES
        eor #$FF
        sta AUDF2
        lda #$C6
        sta AUDC2
WAIT:   lda VCOUNT
        cmp #100
        beq WAIT
        jmp FRAME

        .res $BFE8 - *, $FF
        .res 20, $00            ; the title: blanks
        .byte $12, $16          ; "26"
        .word START
