; Files through H1: with CIO alone: writes two files, reads one back, renames it, lists the folder,
; deletes the renamed file. Each step's status goes to STATUSES in order; DONE is set at the end, then it
; returns.
CIOV    = $E456
ICCOM   = $0342
ICBAL   = $0344
ICBLL   = $0348
ICAX1   = $034A
ICAX2   = $034B
EOL     = $9B
IOCB1   = $10

STATUSES = $3800        ; one byte per step
DONE    = $38FF
READBACK = $3900        ; the record read back
LISTING = $3A00         ; the directory lines, one after the other

        .org $2000
; CIO on IOCB 1: command, buffer, length, AUX1; the status is stored at the next STATUSES byte.
.macro  CIO1 command, buffer, length, aux1
        ldx #IOCB1
        lda #command
        sta ICCOM,x
        lda #<buffer
        sta ICBAL,x
        lda #>buffer
        sta ICBAL+1,x
        lda #<length
        sta ICBLL,x
        lda #>length
        sta ICBLL+1,x
        lda #aux1
        sta ICAX1,x
        lda #0
        sta ICAX2,x
        jsr CIOV
        tya
        ldx STEP
        sta STATUSES,x
        inc STEP
.endmacro

START:  CIO1 3, NAME1, 0, 8             ; OPEN #1,8,0,"H1:TEST.TXT"
        CIO1 9, TEXT, TEXTLEN, 8        ; PUT RECORD
        CIO1 12, 0, 0, 0                ; CLOSE
        CIO1 3, NAME2, 0, 8             ; OPEN #1,8,0,"H:KEEP.DAT"
        CIO1 11, TEXT, 5, 8             ; PUT BYTES: "HELLO"
        CIO1 12, 0, 0, 0
        CIO1 3, NAME1, 0, 4             ; OPEN #1,4,0,"H1:TEST.TXT"
        CIO1 5, READBACK, 64, 4         ; GET RECORD
        CIO1 7, READBACK+64, 1, 4       ; GET BYTES past the end: 136
        CIO1 12, 0, 0, 0
        CIO1 $20, RENAME, 0, 0          ; XIO 32: rename TEST.TXT to NEW.TXT
        CIO1 3, ALL, 0, 6               ; OPEN #1,6,0,"H:*.*"
        lda #<LISTING
        sta POINTER
        lda #>LISTING
        sta POINTER+1
@line:  ldx #IOCB1                      ; GET RECORD until the end of the listing
        lda #5
        sta ICCOM,x
        lda POINTER
        sta ICBAL,x
        lda POINTER+1
        sta ICBAL+1,x
        lda #40
        sta ICBLL,x
        lda #0
        sta ICBLL+1,x
        jsr CIOV
        bmi @listed
        clc
        lda POINTER
        adc ICBLL+IOCB1
        sta POINTER
        bcc @line
        inc POINTER+1
        bcs @line
@listed: tya
        ldx STEP
        sta STATUSES,x
        inc STEP
        CIO1 12, 0, 0, 0
        CIO1 $21, DELETE, 0, 0          ; XIO 33: delete NEW.TXT
        CIO1 3, NEWNAME, 0, 4           ; opening it now: 170
        lda #1
        sta DONE
        rts

STEP:   .byte 0
POINTER: .word 0
NAME1:  .byte "H1:TEST.TXT", EOL
NAME2:  .byte "H:KEEP.DAT", EOL
ALL:    .byte "H:*.*", EOL
RENAME: .byte "H:TEST.TXT,NEW.TXT", EOL
DELETE: .byte "H:NEW.TXT", EOL
NEWNAME: .byte "H:NEW.TXT", EOL
TEXT:   .byte "HELLO FROM THE ATARI", EOL
TEXTLEN = * - TEXT
