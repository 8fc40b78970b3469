; Vantrel BASIC placeholder: a left cartridge that says BASIC is missing and hands back to the OS.
CIOV    = $E456
DOSVEC  = $0A
ICCOM   = $0342
ICBAL   = $0344
ICBAH   = $0345
ICBLL   = $0348
ICBLH   = $0349
EOL     = $9B

        .segment "ROM"
        .org $A000
START:  ldx #0
        lda #$0B                ; PUT BYTES on IOCB 0 (E:)
        sta ICCOM
        lda #<MESSAGE
        sta ICBAL
        lda #>MESSAGE
        sta ICBAH
        lda #MSGLEN
        sta ICBLL
        lda #0
        sta ICBLH
        jsr CIOV
        jmp (DOSVEC)
INIT:   rts

MESSAGE: .byte EOL, "BASIC is not built in yet.", EOL
MSGLEN = * - MESSAGE

        .res $BFFA - *, $FF
        .word START             ; start address
        .byte 0                 ; a cartridge is present
        .byte $05               ; boot the disk first, then start
        .word INIT
