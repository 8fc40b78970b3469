; The code of the program-file tests, at $2000: counts its starts, copies a byte of another segment,
; records what the INITAD routine saw, prints a line through E: and waits.
.include "cio.inc"

DATA    = $4000         ; a byte loaded by another segment
STARTS  = $3000
COPIED  = $3001
INITS   = $3002
SEEN    = $3003         ; DATA as the INITAD routine found it

        .org $2000
START:  inc STARTS
        lda DATA
        sta COPIED
        PRINT_E LINE, LINELEN
HOLD:   jmp HOLD
LINE:   .byte "THE PROGRAM RAN", EOL
LINELEN = * - LINE

        .res $2040 - *, $EA
INIT:   inc INITS
        lda DATA
        sta SEEN
        rts
