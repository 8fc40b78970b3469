; A program file that loads its level from its own folder: OPEN "H:LEVEL.DAT", GET BYTES into LEVEL,
; CLOSE; the statuses go to RESULT, then it waits.
CIOV    = $E456
ICCOM   = $0342
ICBAL   = $0344
ICBLL   = $0348
ICAX1   = $034A
IOCB1   = $10
EOL     = $9B

RESULT  = $3800         ; open, get, close
LEVEL   = $3900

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
        ldx #IOCB1
        lda #7
        sta ICCOM,x
        lda #<LEVEL
        sta ICBAL,x
        lda #>LEVEL
        sta ICBAL+1,x
        lda #16
        sta ICBLL,x
        lda #0
        sta ICBLL+1,x
        jsr CIOV
        sty RESULT+1
        ldx #IOCB1
        lda #12
        sta ICCOM,x
        jsr CIOV
        sty RESULT+2
HOLD:   jmp HOLD
NAME:   .byte "H:LEVEL.DAT", EOL
