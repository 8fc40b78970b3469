; Reads BIG.DAT (40 KB) from H1: with two GET BYTES of 20 KB into $4000, as a program loading its data
; does; the statuses of the open, the second read and the close go to RESULT, then DONE is set and it
; waits.
CIOV    = $E456
ICCOM   = $0342
ICBAL   = $0344
ICBLL   = $0348
ICAX1   = $034A
IOCB1   = $10
EOL     = $9B
SIZE    = 20480

RESULT  = $3800
DONE    = $38FF

        .org $2000
START:  ldx #IOCB1
        lda #3
        sta ICCOM,x
        lda #<NAME
        sta ICBAL,x
        lda #>NAME
        sta ICBAL+1,x
        lda #4
        sta ICAX1,x
        jsr CIOV
        sty RESULT
        lda #2
        sta PIECES
READ:   ldx #IOCB1
        lda #7
        sta ICCOM,x
        lda #$00
        sta ICBAL,x
        lda #$40
        sta ICBAL+1,x
        lda #<SIZE
        sta ICBLL,x
        lda #>SIZE
        sta ICBLL+1,x
        jsr CIOV
        sty RESULT+1
        dec PIECES
        bne READ
        ldx #IOCB1
        lda #12
        sta ICCOM,x
        jsr CIOV
        sty RESULT+2
        lda #1
        sta DONE
HOLD:   jmp HOLD
NAME:   .byte "H:BIG.DAT", EOL
PIECES: .byte 0
