; An 8 KB left cartridge: its init counts the starts, its start prints a line through E: and waits.
CIOV    = $E456
ICCOM   = $0342
ICBAL   = $0344
ICBAH   = $0345
ICBLL   = $0348
ICBLH   = $0349
INITS   = $0682
EOL     = $9B

        .org $A000
START:  lda #9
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
INIT:   inc INITS
        rts
LINE:   .byte "THE TEST CARTRIDGE IS RUNNING", EOL
LINELEN = * - LINE

        .res $BFFA - *, $FF
        .word START
        .byte 0                 ; present
        .byte $04               ; start it, no disk boot
        .word INIT
