; Boot sectors 1-2 of a test disk: print a line through E:, read sector 3 through DSKINV and print it,
; then keep the machine here through DOSVEC.
.include "cio.inc"

DSKINV  = $E453
DOSVEC  = $0A
DUNIT   = $0301
DCOMND  = $0302
DBUFLO  = $0304
DBUFHI  = $0305
DAUX1   = $030A
DAUX2   = $030B
SECTOR3 = $0800
RESULT  = $0680         ; DSKINV status
INITS   = $0681         ; DOSINI calls

        .org $0700
        .byte 0                 ; flags
        .byte 2                 ; sectors to load
        .word $0700             ; load address
        .word INIT              ; DOSINI
        ldx #<LINE
        ldy #>LINE
        lda #LINELEN
        jsr PRINT
        lda #1
        sta DUNIT
        lda #'R'
        sta DCOMND
        lda #3
        sta DAUX1
        lda #0
        sta DAUX2
        lda #<SECTOR3
        sta DBUFLO
        lda #>SECTOR3
        sta DBUFHI
        jsr DSKINV
        sty RESULT
        ldx #<SECTOR3
        ldy #>SECTOR3
        lda #40
        jsr PRINT
        lda #<HOLD
        sta DOSVEC
        lda #>HOLD
        sta DOSVEC+1
        clc
        rts
INIT:   inc INITS
        rts
HOLD:   jmp HOLD

; PUT RECORD of A bytes at X (low) / Y (high) on IOCB 0.
PRINT:  stx ICBAL
        sty ICBAH
        sta ICBLL
        lda #0
        sta ICBLH
        lda #9
        sta ICCOM
        ldx #0
        jmp CIOV

LINE:   .byte "PRINTED BY THE BOOT SECTOR", EOL
LINELEN = * - LINE
