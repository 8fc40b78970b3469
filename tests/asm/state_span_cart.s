; A 32 KB XEGS cartridge that keeps the machine busy in every way a saved state must carry: it reads
; the disk in D1 sector after sector through DSKINV, and each frame its immediate VBI selects the next
; bank at $8000, logs the bank's mark and the last sector's first byte, and retunes two voices.
; Each bank is filled with its number + 1, so the log shows which bank was in when.
DSKINV  = $E453
SETVBV  = $E45C
SYSVBV  = $E45F
DUNIT   = $0301
DCOMND  = $0302
DSTATS  = $0303
DBUFLO  = $0304
DBUFHI  = $0305
DAUX1   = $030A
DAUX2   = $030B
AUDF1   = $D200
AUDC1   = $D201
AUDF2   = $D202
AUDC2   = $D203
AUDCTL  = $D208
BANK    = $D500
BUFFER  = $0600
SECTOR  = $CB           ; the next sector to read, 1-720
FRAMES  = $CD           ; frames counted by the VBI
LOGAT   = $CE           ; the next log entry
READS   = $CF           ; sectors read
LOG     = $3000         ; per frame: the bank's mark, the buffer's first byte, the last status

        .org $8000
.repeat 3, b
        .res $2000, b + 1
.endrepeat

        .org $A000
START:  lda #1
        sta SECTOR
        lda #0
        sta SECTOR+1
        sta FRAMES
        sta LOGAT
        sta READS
        sta AUDCTL
        lda #6                  ; immediate VBI: it runs while SIO works too
        ldy #<VBI
        ldx #>VBI
        jsr SETVBV
READ:   lda #1
        sta DUNIT
        lda #'R'
        sta DCOMND
        lda #<BUFFER
        sta DBUFLO
        lda #>BUFFER
        sta DBUFHI
        lda SECTOR
        sta DAUX1
        lda SECTOR+1
        sta DAUX2
        jsr DSKINV
        inc READS
        inc SECTOR
        bne :+
        inc SECTOR+1
:       lda SECTOR+1            ; past 720: from sector 1 again
        cmp #>721
        bne READ
        lda SECTOR
        cmp #<721
        bne READ
        lda #1
        sta SECTOR
        lda #0
        sta SECTOR+1
        jmp READ

VBI:    inc FRAMES
        lda FRAMES
        and #3
        sta BANK
        ldx LOGAT
        lda $8000
        sta LOG,x
        lda BUFFER
        sta LOG+$100,x
        lda DSTATS
        sta LOG+$200,x
        inc LOGAT
        lda FRAMES
        sta AUDF1
        lda #$A6                ; pure tone, volume 6
        sta AUDC1
        lda FRAMES
        asl a
        ora #$40
        sta AUDF2
        lda #$C4
        sta AUDC2
        jmp SYSVBV
INIT:   rts

        .res $BFFA - *, $FF
        .word START
        .byte 0                 ; present
        .byte $04               ; start it, no disk boot
        .word INIT
