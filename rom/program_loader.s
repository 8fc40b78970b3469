; Boot sectors that load an Atari DOS binary file (segments headed by $FFFF) from the sectors after
; them, calling INITAD after each segment that sets it and starting at RUNAD, or at the first segment
; when RUNAD stays clear. Only standard OS entry points are used, so it runs on any OS.
; The emulator stores the file's length at LENGTH and its bytes from sector FIRSTDATA on.

DSKINV  = $E453
RUNAD   = $02E0
INITAD  = $02E2
DUNIT   = $0301
DCOMND  = $0302
DBUFLO  = $0304
DBUFHI  = $0305
DAUX1   = $030A
DAUX2   = $030B
PORTB   = $D301
BASICF  = $03F8         ; XL/XE: non-zero keeps BASIC out after RESET
BUFFER  = $0400         ; one sector of the file
FIRSTDATA = 4

        .segment "BOOT"
        .org $0700
        .byte 0                 ; boot flags
        .byte 3                 ; sectors of this loader
        .word $0700             ; load address
        .word NOTHING           ; DOSINI
        jmp START               ; entered at load address + 6
LENGTH: .byte 0, 0, 0           ; file bytes, low byte first

START:  tsx
        stx SAVESP
        ; a program owns $A000-$BFFF: BASIC goes out on the XL/XE (PORTB bit 1 set)
        lda PORTB
        ora #$02
        sta PORTB
        lda #1
        sta BASICF
        lda #FIRSTDATA
        sta SECTOR
        lda #0
        sta SECTOR+1
        sta RUNAD
        sta RUNAD+1
        lda #128
        sta OFFSET
        sta FIRSTF
        ldx #2
:       lda LENGTH,x
        sta LEFT,x
        dex
        bpl :-
        jsr GETWORD             ; the $FFFF header
SEGMENT:
        lda LEFT
        ora LEFT+1
        ora LEFT+2
        beq RUN
        jsr GETWORD
        cmp #$FF
        bne :+
        cpx #$FF
        bne :+
        jsr GETWORD             ; a header repeated before a segment
:       sta STORE+1
        stx STORE+2
        bit FIRSTF
        bpl :+
        sta FIRSTAD
        stx FIRSTAD+1
        lsr FIRSTF
:       jsr GETWORD
        sta ENDAD
        stx ENDAD+1
        lda #0
        sta INITAD
        sta INITAD+1
COPY:   jsr GETBYTE
STORE:  sta $FFFF               ; the address is set for each byte
        lda STORE+1
        cmp ENDAD
        bne :+
        lda STORE+2
        cmp ENDAD+1
        beq SEGEND
:       inc STORE+1
        bne COPY
        inc STORE+2
        jmp COPY
SEGEND: lda INITAD
        ora INITAD+1
        beq SEGMENT
        jsr CALLINIT
        jmp SEGMENT

RUN:    lda RUNAD
        ora RUNAD+1
        bne :+
        lda FIRSTAD
        sta RUNAD
        lda FIRSTAD+1
        sta RUNAD+1
:       jmp (RUNAD)

CALLINIT:
        jmp (INITAD)

; A = low, X = high byte of the next word.
GETWORD:
        jsr GETBYTE
        pha
        jsr GETBYTE
        tax
        pla
        rts

; A = the next byte of the file. A read error ends the boot with carry set (the OS reports it).
GETBYTE:
        ldx OFFSET
        bpl @have
        lda #1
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
        cpy #128
        bcs FAIL
        inc SECTOR
        bne :+
        inc SECTOR+1
:       ldx #0
@have:  lda BUFFER,x
        inx
        stx OFFSET
        pha
        lda LEFT
        bne @low
        lda LEFT+1
        bne @mid
        dec LEFT+2
@mid:   dec LEFT+1
@low:   dec LEFT
        pla
        rts

FAIL:   ldx SAVESP
        txs
        sec
NOTHING:
        rts

SECTOR:  .res 2
OFFSET:  .res 1
LEFT:    .res 3
ENDAD:   .res 2
FIRSTAD: .res 2
FIRSTF:  .res 1
SAVESP:  .res 1
