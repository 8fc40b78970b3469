; The code of the program-file tests, at $2000: counts its starts, copies a byte of another segment,
; records what the INITAD routine saw, prints a line through E: and waits.
CIOV    = $E456
ICCOM   = $0342
ICBAL   = $0344
ICBAH   = $0345
ICBLL   = $0348
ICBLH   = $0349
DATA    = $4000         ; a byte loaded by another segment
STARTS  = $3000
COPIED  = $3001
INITS   = $3002
SEEN    = $3003         ; DATA as the INITAD routine found it
EOL     = $9B

        .org $2000
START:  inc STARTS
        lda DATA
        sta COPIED
        lda #9
        sta ICCOM
        lda #<LINE
        sta ICBAL
        lda #>LINE
        sta ICBAH
        lda #LINELEN
        sta ICBLL
        lda #0
        sta ICBLH
        ldx #0
        jsr CIOV
HOLD:   jmp HOLD
LINE:   .byte "THE PROGRAM RAN", EOL
LINELEN = * - LINE

        .res $2040 - *, $EA
INIT:   inc INITS
        lda DATA
        sta SEEN
        rts
