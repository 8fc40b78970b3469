; An 8 KB left cartridge for the monitor's tests: a main loop calling a small tree of subroutines,
; each leaving a mark in memory, and a count of the loop's rounds.
COUNT   = $0600
OUTERMARK = $0601
INNERMARK = $0602

        .org $A000
START:  ldx #0
        stx COUNT
MAIN:   jsr OUTER
        inc COUNT
        jmp MAIN
OUTER:  jsr INNER
        lda #$40
        sta OUTERMARK
        rts
INNER:  lda #$11
        sta INNERMARK
        ldy #$22
        rts
INIT:   rts

        .res $BFFA - *, $FF
        .word START
        .byte 0                 ; present
        .byte $04               ; start it, no disk boot
        .word INIT
