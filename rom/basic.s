; Vantrel BASIC: an 8K left cartridge at $A000 that reads, stores, lists and runs programs in the
; machine's tokenized form, with all arithmetic done by the OS floating-point package.
        .include "equates.inc"

FULL    = 1
SINCOS  = 1
CASSOPS = 1

CIOV    = $E456
BLKBDV  = $E471
AFP     = $D800
FASC    = $D8E6
IFP     = $D9AA
FPI     = $D9D2
ZFR0    = $DA44
FSUB    = $DA60
FADD    = $DA66
FMUL    = $DADB
FDIV    = $DB28
PLYEVL  = $DD40
FLD0R   = $DD89
FLD1R   = $DD98
FST0R   = $DDA7
FMOVE   = $DDB6
EXP     = $DDC0
EXP10   = $DDCC
LOG     = $DECD
LOG10   = $DED1
ISDIGT  = $DBAF                 ; carry clear for a digit at INBUFF + CIX
SKPSPC  = $DBA1                 ; CIX past blanks at INBUFF + CIX (Y = CIX)

; Page zero: the documented pointers first, then the interpreter's work cells.
LOMEM   = $80                   ; token buffer
VNTP    = $82                   ; variable names
VNTD    = $84                   ; end of the names (their $00)
VVTP    = $86                   ; variable values
STMTAB  = $88                   ; program lines
STMCUR  = $8A                   ; line being run
STARP   = $8C                   ; strings and arrays
RUNSTK  = $8E                   ; FOR and GOSUB entries
BMEMTOP = $90                   ; top of used memory
STINDEX = $92                   ; next token of the line being run
NXTSTD  = $93                   ; offset of the next statement
LINLEN  = $94                   ; length of the line being run
OUTP    = $95                   ; tokenizer: next output byte
STMSTRT = $96                   ; tokenizer: offset byte of the statement
ETYPE   = $97                   ; type of the last value: $80 = string
DIMMODE = $98                   ; tokenizer: inside DIM
ARGP    = $99                   ; value stack index
PTR1    = $9A
PTR2    = $9C
PTR3    = $9E
STRADR  = $A0                   ; string value: address, length, DIM (in this order)
STRLEN  = $A2
STRDIM  = $A4
VARPTR  = $A6                   ; value table entry
INT1    = $A8
INT2    = $AA
TRAPLN  = $AC                   ; bit 15 set = no TRAP
DATALN  = $AE                   ; line of the next DATA statement to look at
DATASTM = $B0                   ; its offset there
IOCBX   = $B1                   ; channel * 16 of PRINT, INPUT, LIST
PRCOL   = $B2                   ; characters since the last EOL
INIOCB  = $B3                   ; where lines are read from: 0, or $70 during ENTER
TMP1    = $B4
TMP2    = $B5
TMP3    = $B6
TMP4    = $B7
SAVESP  = $B8
DATAOFF = $B9                   ; next DATA item in DATALN, 0 = none
STOPLN  = $BA
GAP     = $BC
MVLEN   = $BE
LVPTR   = $C0                   ; store target
ERRSAVE = $C3
LVMAX   = $C4
LVX     = $C6
COLOR   = $C8
PTABW   = $C9
LOADFLG = $CA
LVVAR   = $D2
DEGFLG  = $FB                   ; 0 radians, 6 degrees
CHRBUF  = $EC                   ; FP scratch, free between calls: one-byte I/O and CHR$

ARGSTK  = $0480                 ; value stack, 6 bytes an entry
ARGTOP  = 186
ARGV    = $0570                 ; a statement's integer arguments, two bytes each
USRN    = $057A                 ; USR: arguments left to hand over
USRCNT  = $057B                 ; USR's argument count
HASY    = $057C                 ; the string target has an end subscript
CHRSTR  = $057D                 ; CHR$'s one character
PRSEP   = $057E                 ; PRINT ended on ';' or ','
INCHAN  = $057F                 ; INPUT's channel * 16
FNBUF   = $05C0                 ; file names, EOL-terminated (beyond the typed line)

        .segment "ROM"
        .org $A000

; ---------------------------------------------------------------- start and the editor loop
START:  cld
        lda WARMST
        bne :+
        jsr INITMEM
        lda #10
        sta PTABW
        lda #0
        sta DEGFLG
:       lda RUNSTK
        sta BMEMTOP
        lda RUNSTK+1
        sta BMEMTOP+1
        lda #0
        sta INIOCB
        jmp READY

INIT:   rts

; NEW: an empty program from MEMLO up.
INITMEM:
        lda MEMLO
        ldx MEMLO+1
        sta LOMEM
        stx LOMEM+1
        inx                     ; the names 256 bytes up, empty: their end marker
        sta VNTP
        stx VNTP+1
        sta VNTD
        stx VNTD+1
        ldy #0
        tya
        sta (VNTD),y
        lda VNTD                ; and everything else just past it
        clc
        adc #1
        bcc :+
        inx
:       ldy #VVTP-LOMEM
:       sta LOMEM,y
        stx LOMEM+1,y
        iny
        iny
        cpy #BMEMTOP+2-LOMEM
        bcc :-
        lda #$80
        sta TRAPLN+1
        jmp CLRALL

SETAPP: lda BMEMTOP
        sta APPMHI
        lda BMEMTOP+1
        sta APPMHI+1
        rts

READY:  lda #0
        sta IOCBX
        lda INIOCB
        bne GETLINE
        jsr NEWLN
        ldx #MSGREADY
        jsr PUTMSG
GETLINE:
        ldx #$FF
        txs
        lda #0
        sta IOCBX
        sta ARGP
        ldx INIOCB
        jsr GETREC
        bpl @got
        ldx INIOCB
        beq @e0
        cpy #136                ; end of an ENTERed file
        bne @err
        jsr CLOSE7
        lda #0
        sta INIOCB
        jmp READY
@e0:    cpy #128
        beq READY
@err:   tya
        jmp ERROR
@got:   lda #0
        sta PRCOL
        jsr TOKLINE
        jsr PUTLINE
        ldy #1
        lda (LOMEM),y
        bpl GETLINE
        lda PTR1
        sta STMCUR
        lda PTR1+1
        sta STMCUR+1
        jsr RUNFROM
        ; back here when the direct line is done
ENDRUN: lda INIOCB
        bne GETLINE
        beq READY

; INBUFF at LBUFF, for AFP and the tokenizer.
SETLBUF:
        lda #<LBUFF
        sta INBUFF
        lda #>LBUFF
        sta INBUFF+1
        rts

; GET RECORD on channel X into LBUFF.
GETREC: lda #<LBUFF
        sta ICBAL,x
        lda #>LBUFF
        sta ICBAH,x
        lda #$80
        sta ICBLL,x
        lda #0
        sta ICBLH,x
        lda #5
        sta ICCOM,x
        jmp CIOV

; ---------------------------------------------------------------- tokenizer
; LBUFF to a tokenized line at LOMEM. Line number $8000 = direct; a numbered line that is only its
; number has length 0 (delete).
TOKLINE:
        tsx
        stx SAVESP
        jsr SETLBUF
        lda #0
        sta CIX
        sta DIMMODE
        jsr SKIPSP
        jsr ISDIGT
        bcs @direct
        jsr AFP
        jsr FPI
        bcs @badnum
        lda FR0+1
        bmi @badnum
        ldy #1
        sta (LOMEM),y
        dey
        lda FR0
        sta (LOMEM),y
        jsr SKIPSP
        cmp #EOL
        bne @body
        lda #0
        ldy #2
        sta (LOMEM),y
        rts
@badnum:
        lda #0
        sta CIX
@direct:
        ldy #0
        tya
        sta (LOMEM),y
        iny
        lda #$80
        sta (LOMEM),y
@body:  lda #3
        sta OUTP
TSTMT:  jsr SKIPSP
        lda OUTP
        sta STMSTRT
        inc OUTP
        jsr MATCHSTMT
        jsr EMIT                ; (which keeps A)
        lsr
        tay
        lda SYNCLASS,y
        bcc :+
        lsr
        lsr
        lsr
        lsr
:       and #$0F
        tax
        lda TCLASSH,x
        pha
        lda TCLASSL,x
        pha
        rts

TCLASSL: .byte <(TGEN-1), <(TEND-1), <(TRAW-1), <(TLET-1), <(TIF-1), <(TFOR-1), <(TON-1), <(TDIM-1)
TCLASSH: .byte >(TGEN-1), >(TEND-1), >(TRAW-1), >(TLET-1), >(TIF-1), >(TFOR-1), >(TON-1), >(TDIM-1)

; End of a statement: ':' goes on to the next, EOL ends the line.
TEND:   jsr SKIPSP
        cmp #':'
        bne :+
        lda #$14
        jsr EMITNX
        jsr SETOFF
        jmp TSTMT
:       cmp #EOL
        beq @far308
        jmp SYNERR
@far308:
        lda #$16
        jsr EMIT
        jsr SETOFF
TDONE:  lda OUTP
        ldy #2
        sta (LOMEM),y
        rts

SETOFF: lda OUTP
        ldy STMSTRT
        sta (LOMEM),y
        rts

; REM and DATA: the text as typed, up to and with the EOL.
TRAW:   jsr SKIPSP
:       ldy CIX
        lda LBUFF,y
        jsr EMIT
        inc CIX
        cmp #EOL
        bne :-
        jsr SETOFF
        jmp TDONE

TGEN:   jsr SKIPSP
        cmp #':'
        beq TEND
        cmp #EOL
        beq TEND
        ldx #$1C
        cmp #'#'
        beq @punct
        ldx #$12
        cmp #','
        beq @punct
        ldx #$15
        cmp #';'
        beq @punct
        jsr TEXPR
        jmp TGEN
@punct: inc CIX
        txa
        jsr EMIT
        jmp TGEN

TLET:   jsr TASSIGN
        jmp TEND

; A variable, '=' and the value.
TASSIGN:
        jsr TVAR
        jsr SKIPSP
        cmp #'='
        bne SYNERR
        lda #$2D
        bit ETYPE
        bpl :+
        lda #$2E
:       jsr EMITNX
        jmp TEXPR

TFOR:   jsr TASSIGN
        ldx #WTO
        jsr TWORD
        bcs SYNERR
        lda #$19
        jsr EMIT
        jsr TEXPR
        ldx #WSTEP
        jsr TWORD
        bcs :+
        lda #$1A
        jsr EMIT
        jsr TEXPR
:       jmp TEND

SYNERR: jmp SYNERR2

TIF:    jsr TEXPR
        ldx #WTHEN
        jsr TWORD
        bcs SYNERR
        lda #$1B
        jsr EMIT
        jsr SKIPSP
        jsr ISDIGT
        bcs :+
        jsr TEXPR
        jmp TEND
:       jsr SETOFF              ; the statement after THEN has its own offset and token
        jmp TSTMT

TON:    jsr TEXPR
        ldx #WGOSUB
        jsr TWORD
        lda #$18
        bcc :+
        ldx #WGOTO
        jsr TWORD
        bcs SYNERR
        lda #$17
:       jsr EMIT
        jmp TGEN

TDIM:   lda #1
        sta DIMMODE
        jsr TVAR
        jsr SKIPSP
        cmp #','
        bne :+
        lda #$12
        jsr EMITNX
        jmp TDIM
:       jmp TEND

; Expression: operands joined by operators. A comparison after a string operand takes the string
; form of the token; its result is a number.
TEXPR:  jsr TOPND
@op:    jsr SKIPSP
        ldx #MOPS
        jsr MATCHNAME
        bcs @word
        txa
        tay
        lda TMP1
@one:   sty CIX
        pha
        cmp #$23
        bcs @emit
        bit ETYPE
        bpl @emit
        clc
        adc #$12
@emit:  jsr EMIT
        jsr TOPND
        pla
        cmp #$23
        bcs @op
        lda #0                  ; a comparison gives a number
        sta ETYPE
        beq @op
@word:  ldx #WAND
        jsr TWORD
        bcs :+
        lda #$2A
        pha
        bne @emit
:       ldx #WOR
        jsr TWORD
        bcs :+
        lda #$29
        pha
        bne @emit
:       rts


TOPND:  jsr SKIPSP
        cmp #'-'
        bne :+
        lda #$36
        bne @unary
:       cmp #'+'
        bne :+
        lda #$35
@unary: inc CIX
        jsr EMIT
        jmp TOPND
:       cmp #'('
        bne :+
        inc CIX
        tsx
        cpx #$50
        bcc TOODEEP
        lda #$2B
        jsr EMIT
        jsr TEXPR
        jmp TCLOSE
:       cmp #'"'
        beq TSTRING
        cmp #'.'
        beq TNUM
        jsr ISDIGT
        bcc TNUM
        ldx #WNOT
        jsr TWORD
        bcs :+
        lda #$28
        jsr EMIT
        jmp TOPND
:       jsr TFUNC
        bcc :+
        jmp TVAR
:       rts

TOODEEP:
        jmp ERR14

TNUM:   jsr AFP
        bcc @far517
        jmp SYNERR2
@far517:
        lda #$0E
        jsr EMIT
        ldx #0
:       lda FR0,x
        jsr EMIT
        inx
        cpx #6
        bcc :-
        lda #0
        sta ETYPE
        rts

TSTRING:
        lda #$0F
        jsr EMITNX
        lda OUTP
        sta TMP1
        jsr EMIT                ; its length, set below
:       ldy CIX
        lda LBUFF,y
        cmp #EOL
        beq @end
        inc CIX
        cmp #'"'
        beq @end
        jsr EMIT
        jmp :-
@end:   lda OUTP
        clc
        sbc TMP1                ; characters after the length byte
        ldy TMP1
        sta (LOMEM),y
        lda #$80
        sta ETYPE
        rts

; ')' to close a group, a subscript or a function's arguments.
TCLOSE: jsr SKIPSP
        cmp #')'
        bne SYNERR2
        lda #$2C
        jmp EMITNX

; A function name followed by '(': carry clear when one was read.
TFUNC:  ldx #MFUNCS
        jsr MATCHNAME
        bcs @none
        lda LBUFF,x
        cmp #'('
        beq :+
@none:  sec
        rts
:       inx
        stx CIX
        lda TMP1
        pha
        jsr EMIT
        lda #$3A
        jsr EMIT
:       jsr TEXPR
        jsr SKIPSP
        cmp #','
        bne :+
        lda #$12
        jsr EMITNX
        jmp :-
:       jsr TCLOSE
        pla
        ldx #0
        cmp #$3F
        bcs :+
        ldx #$80                ; STR$ and CHR$ give strings
:       stx ETYPE
        clc
        rts

; PTR3 past the name it points at (the byte with bit 7 ends it).
SKIPNAME:
        ldy #0
:       lda (PTR3),y
        iny
        asl
        bcc :-
        tya
        clc
        adc PTR3
        sta PTR3
        bcc :+
        inc PTR3+1
:       rts

SYNERR2:
        jmp SYNTAX

; A variable, with its subscript. New names go into the name and value tables.
TVAR:   jsr SKIPSP
        jsr ISALPHA
        bcs SYNERR2
        lda CIX
        sta TMP2                ; start of the name
@more:  inc CIX
        ldy CIX
        lda LBUFF,y
        jsr ISALNUM
        bcc @more
        ldx #0
        cmp #'$'
        bne :+
        ldx #$80
        bne @sfx
:       cmp #'('
        bne @plain
        ldx #$40
@sfx:   inc CIX
@plain: stx TMP3                ; kind
        lda CIX
        sec
        sbc TMP2
        sta TMP1                ; name length
        jsr FINDVAR
        ora #$80
        jsr EMIT
        lda TMP3
        sta ETYPE
        beq @done
        bmi @string
        lda #0
        sta ETYPE
        lda #$38
        ldx DIMMODE
        beq @subs
        lda #$39
        bne @subs
@string:
        ldy CIX
        lda LBUFF,y
        cmp #'('
        bne @done
        inc CIX
        lda #$37
        ldx DIMMODE
        beq @subs
        lda #$3B
@subs:  ldx #0
        stx DIMMODE
        jsr EMIT
        lda ETYPE
        pha
        jsr TEXPR
        jsr SKIPSP
        cmp #','
        bne :+
        lda #$3C
        jsr EMITNX
        jsr TEXPR
:       jsr TCLOSE
        pla
        sta ETYPE
@done:  rts

; The number of the name LBUFF[TMP2], TMP1 long; added when it is new.
FINDVAR:
        lda VNTP
        sta PTR3
        lda VNTP+1
        sta PTR3+1
        lda #0
        sta TMP4
@entry: lda PTR3
        cmp VNTD
        bne @cmp
        lda PTR3+1
        cmp VNTD+1
        beq @new
@cmp:   ldy #0
        ldx TMP2
@char:  lda (PTR3),y
        eor LBUFF,x             ; 0, or $80 on the last character, when they match
        asl
        bne @skip
        iny
        inx
        bcs @last
        cpy TMP1
        bcc @char
        bcs @skip
@last:  cpy TMP1
        bne @skip
        lda TMP4
        rts
@skip:  jsr SKIPNAME
        inc TMP4
        jmp @entry
@new:   lda TMP4
        cmp #128
        bcc :+
        jmp ERR4
:       lda TMP1                ; the name goes where the end marker was
        sta GAP
        lda #0
        sta GAP+1
        ldx #4
        jsr EXPANDAT
        ldy #0
        ldx TMP2
@copy:  lda LBUFF,x
        sta (PTR3),y
        inx
        iny
        cpy TMP1
        bne @copy
        dey
        lda (PTR3),y
        ora #$80
        sta (PTR3),y
        lda #8                  ; and 8 bytes at the end of the values
        sta GAP
        ldx #8
        jsr EXPANDAT
        ldy #7
        lda #0
:       sta (PTR3),y
        dey
        bne :-
        lda TMP3
        sta (PTR3),y
        iny
        lda TMP4
        sta (PTR3),y
        lda TMP1                ; the DATA line moved with the program
        clc
        adc #8
        adc DATALN
        sta DATALN
        bcc :+
        inc DATALN+1
:       lda TMP4
        rts

; A statement keyword at CIX: the first in token order that the text spells in full, or a prefix of
; it followed by '.'. None: implied LET ($36).
MATCHSTMT:
        ldx #MSTMTS
        jsr MATCHNAME
        bcs :+
        stx CIX
        rts
:       lda #$36
        rts

; The names of one set of MATCHSETS (X) against LBUFF at CIX: the first that the text spells in
; full, or (statements only) of which it spells a prefix and '.'. Carry clear: TMP1 = A = its
; token, X = the text index past it.
MATCHNAME:
        lda MATCHSETS,x
        sta PTR3
        lda MATCHSETS+1,x
        sta PTR3+1
        ldy #0
:       lda MATCHSETS+2,x
        sta TMP1,y
        inx
        iny
        cpy #3
        bcc :-
@name:  ldx CIX
        ldy #0
@cmp:   lda LBUFF,x
        cmp #'.'
        bne :+
        bit TMP3
        bmi @abbr
:       lda (PTR3),y
        and #$7F
        cmp LBUFF,x
        bne @next
        inx
        lda (PTR3),y
        bmi @full
        iny
        bne @cmp
@next:  jsr SKIPNAME
        inc TMP1
        lda TMP1
        cmp TMP2
        bcc @name
        rts
@abbr:  inx
@full:  lda TMP1
        clc
        rts

; Table, first token, end token, abbreviations allowed ($80).
MATCHSETS:
MSTMTS = * - MATCHSETS
        .word STMNAMES
        .byte 0, $36, $80
MFUNCS = * - MATCHSETS
        .word FNNAMES
        .byte $3D, $55, 0
MOPS = * - MATCHSETS
        .word OPNUM
        .byte $1D, $28, 0

; One of the words of WORDS at CIX (X = its offset there): carry clear and CIX past it.
TWORD:  jsr SKIPSP
        ldy CIX
:       lda WORDS,x
        and #$7F
        cmp LBUFF,y
        bne @no
        iny
        lda WORDS,x
        inx
        asl
        bcc :-
        sty CIX
        clc
        rts
@no:    sec
        rts

; A output to the token buffer (EMITNX: past one more character); a full buffer is error 14.
EMITNX: inc CIX
EMIT:   ldy OUTP
        sta (LOMEM),y
        inc OUTP
        beq :+
        rts
:       jmp ERR14

; CIX past blanks; A = the character there, Y = CIX.
; Carry clear for A-Z (and 0-9 and '_' for ISALNUM: published listings use '_' in names).
ISALNUM:
        cmp #'_'
        beq ISYES
        cmp #'0'
        bcc ISNO
        cmp #'9'+1
        bcc ISYES
ISALPHA:
        cmp #'A'
        bcc ISNO
        cmp #'Z'+1
        bcs ISNO
ISYES:  clc
        rts
ISNO:   sec
        rts

; A line that does not parse: shown with the fault in inverse, kept with the ERROR token when it has
; a number.
SYNTAX: ldx SAVESP
        txs
        lda #0
        sta IOCBX
        jsr NEWLN
        ldx #MSGERROR
        jsr PUTMSG
        ldy #0                  ; the line as typed, with its EOL
:       lda LBUFF,y
        pha
        sty TMP3
        jsr PUTC
        ldy TMP3
        iny
        pla
        cmp #EOL
        bne :-
        jmp READY

; ---------------------------------------------------------------- program lines and memory
; The tokenized line at LOMEM into the program: replaces or deletes a line of the same number.
; PTR1 = where it went.
PUTLINE:
        ldy #0
        lda (LOMEM),y
        sta INT1
        iny
        lda (LOMEM),y
        sta INT1+1
        jsr FINDLINE
        lda PTR1
        sta PTR3
        lda PTR1+1
        sta PTR3+1
        bcs @place              ; no line of that number
        ldy #2                  ; take the old one out
        lda (PTR3),y
        sta GAP
        lda #0
        sta GAP+1
        ldx #12
        jsr CONTRACT
@place: ldy #2
        lda (LOMEM),y
        beq @done
        sta GAP
        lda #0
        sta GAP+1
        ldx #12
        jsr EXPAND
        ldy #2
        lda (LOMEM),y
        tax
        ldy #0
:       lda (LOMEM),y
        sta (PTR3),y
        iny
        dex
        bne :-
@done:  lda PTR3
        sta PTR1
        lda PTR3+1
        sta PTR1+1
        lda INT1+1              ; a new direct line moves no program line
        bmi :+
        lda RUNSTK              ; a changed program ends the loops and subroutines in progress
        sta BMEMTOP
        lda RUNSTK+1
        sta BMEMTOP+1
        jmp RESTORE0
:       rts

; PTR3 = the 6-byte header below PTR2 (the end of a stack entry): line, offset, line address, type.
ENTRYHDR:
        lda PTR2
        sec
        sbc #6
        sta PTR3
        lda PTR2+1
        sbc #0
        sta PTR3+1
        rts

; PTR1 = the first line numbered INT1 or more; carry clear when it is exactly INT1.
FINDLINE:
        lda STMTAB
        sta PTR1
        lda STMTAB+1
        sta PTR1+1
FINDFROM:
@line:  lda PTR1
        cmp STARP
        lda PTR1+1
        sbc STARP+1
        bcs @end
        ldy #1
        lda (PTR1),y
        cmp INT1+1
        bcc @next
        bne @end
        dey
        lda (PTR1),y
        cmp INT1
        bcc @next
        bne @end
        clc
        rts
@next:  ldy #2
        lda (PTR1),y
        clc
        adc PTR1
        sta PTR1
        bcc @line
        inc PTR1+1
        bcs @line
@end:   sec
        rts

; Opens GAP bytes at PTR3 (EXPANDAT: where pointer $80+X points), moving everything up to BMEMTOP;
; the pointers from $80+X on grow by GAP. Error 2 when it would reach the OS's MEMTOP.
EXPANDAT:
        lda $80,x
        sta PTR3
        lda $81,x
        sta PTR3+1
EXPAND: lda BMEMTOP
        clc
        adc GAP
        sta PTR2
        lda BMEMTOP+1
        adc GAP+1
        sta PTR2+1
        bcs EXPFULL
        lda PTR2
        cmp MEMTOP
        lda PTR2+1
        sbc MEMTOP+1
        bcs EXPFULL
        lda BMEMTOP             ; bytes to move
        sec
        sbc PTR3
        sta MVLEN
        lda BMEMTOP+1
        sbc PTR3+1
        sta MVLEN+1
        lda PTR3
        sta PTR1
        clc
        adc GAP
        sta PTR2
        lda PTR3+1
        sta PTR1+1
        adc GAP+1
        sta PTR2+1
        jsr MOVEUP
; The pointers from $80+X on grow by GAP.
ADDGAP: lda $80,x
        clc
        adc GAP
        sta $80,x
        lda $81,x
        adc GAP+1
        sta $81,x
        inx
        inx
        cpx #18
        bcc ADDGAP
        jmp SETAPP
EXPFULL:  jmp ERR2

; Closes GAP bytes at PTR3; the pointers from $80+X on shrink by GAP.
CONTRACT:
        lda PTR3
        sta PTR2
        clc
        adc GAP
        sta PTR1
        lda PTR3+1
        sta PTR2+1
        adc GAP+1
        sta PTR1+1
        lda BMEMTOP
        sec
        sbc PTR1
        sta MVLEN
        lda BMEMTOP+1
        sbc PTR1+1
        sta MVLEN+1
        jsr MOVEDN
        lda #0                  ; and the pointers go down by it
        sec
        sbc GAP
        sta GAP
        lda #0
        sbc GAP+1
        sta GAP+1
        jmp ADDGAP

; MVLEN bytes from PTR1 to PTR2, either way round; MOVEUP for PTR2 above PTR1, MOVEDN for below.
MEMMOVE:
        lda PTR2
        cmp PTR1
        lda PTR2+1
        sbc PTR1+1
        bcc MOVEDN
MOVEUP: txa
        pha
        ldx MVLEN+1
        txa
        clc
        adc PTR1+1
        sta PTR1+1
        txa
        clc
        adc PTR2+1
        sta PTR2+1
        inx
        ldy MVLEN
        beq @next
@loop:  dey
        lda (PTR1),y
        sta (PTR2),y
        tya
        bne @loop
@next:  dec PTR1+1
        dec PTR2+1
        dex
        bne @loop
        pla
        tax
        rts

MOVEDN: txa
        pha
        ldy #0
        ldx MVLEN+1
        beq @part
@page:  lda (PTR1),y
        sta (PTR2),y
        iny
        bne @page
        inc PTR1+1
        inc PTR2+1
        dex
        bne @page
@part:  ldx MVLEN
        beq @done
@byte:  lda (PTR1),y
        sta (PTR2),y
        iny
        dex
        bne @byte
@done:  pla
        tax
        rts

; ---------------------------------------------------------------- running
; Runs from the first statement of the line at STMCUR until the program or the direct line ends.
RUNFROM:
        jsr SETLINE0
NEXTSTMT:
        lda BRKKEY
        beq BREAK
        ldy NXTSTD
        cpy LINLEN
        bcs ENDLINE
        lda (STMCUR),y
        sta NXTSTD
        iny
        lda (STMCUR),y
        iny
        sty STINDEX
        tax
        lda #>(NEXTSTMT-1)
        pha
        lda #<(NEXTSTMT-1)
        pha
        lda STMTH,x
        pha
        lda STMTL,x
        pha
        rts                     ; to the statement, which returns to NEXTSTMT

ENDLINE:
        ldy #1
        lda (STMCUR),y
        bmi @done               ; the direct line is over
        lda STMCUR
        clc
        adc LINLEN
        sta STMCUR
        bcc :+
        inc STMCUR+1
:       lda STMCUR
        cmp STARP
        lda STMCUR+1
        sbc STARP+1
        bcs ENDPROG
        ldy #1
        lda (STMCUR),y
        bmi ENDPROG             ; past the last program line
        jsr SETLINE0
        jmp NEXTSTMT
@done:  rts

ENDPROG:
        jsr ENDIO
        jmp ENDRUN

BREAK:  lda #$FF
        sta BRKKEY
XSTOP:  jsr SETSTOP
        jsr NEWLN
        ldx #MSGSTOP
        jmp STOPMSG

; STMCUR's line from its first statement.
SETLINE0:
        lda #3
        sta NXTSTD
        ldy #2
        lda (STMCUR),y
        sta LINLEN
        rts

; STOPLN = the line being run, when it is a program line.
SETSTOP:
        ldy #1
        lda (STMCUR),y
        bmi :+
        sta STOPLN+1
        dey
        lda (STMCUR),y
        sta STOPLN
:       rts

; An error: to the TRAP line if one is set, else the message and READY.
ERROR:  sta ERRSAVE
        ldx #$FF
        txs
        cld
        jsr SETSTOP
        lda #0
        sta IOCBX
        sta ARGP
        lda TRAPLN+1
        bmi @show
        sta INT1+1
        lda TRAPLN
        sta INT1
        lda #$80
        sta TRAPLN+1            ; a trap works once
        jsr FINDTGT
        jsr SETLINE
        jsr NEXTSTMT
        jmp ENDRUN
@show:  lda #0
        sta INIOCB
        jsr CLOSE7
        jsr NEWLN
        ldx #MSGERROR
        jsr PUTMSG
        lda ERRSAVE
        jsr IFPA
        jsr PUTNUM
        ldx #MSGNONE
        jmp STOPMSG

; X = the message; " AT LINE n" when the stop was in a program line; then READY.
STOPMSG:
        jsr PUTMSG
        ldy #1
        lda (STMCUR),y
        bmi :+
        ldx #MSGATLN
        jsr PUTMSG
        lda STOPLN
        sta FR0
        lda STOPLN+1
        sta FR0+1
        jsr PUTINT
:       jsr NEWLN
        jmp READY

; END's and the program end's tidying: channels 1-6 (and 7 unless ENTER reads it) closed, sound off.
ENDIO:  ldx #$10
:       jsr CLOSEX
        txa
        clc
        adc #$10
        tax
        cpx #$70
        bcc :-
        lda INIOCB
        bne :+
        jsr CLOSE7
:       lda #0
        ldx #7
:       sta AUDF1,x
        dex
        bpl :-
        rts

CLOSE7: ldx #$70
CLOSEX: lda #$0C
        sta ICCOM,x
        jmp CIOV

; ---------------------------------------------------------------- output
; A to the channel IOCBX.
PUTC:   sta CHRBUF
        ldx IOCBX
        inc PRCOL
        cmp #EOL
        bne :+
        lda #0
        sta PRCOL
:       lda #<CHRBUF
        sta ICBAL,x
        lda #0
        sta ICBAH,x
        sta ICBLH,x
        lda #1
        sta ICBLL,x
        lda #$0B
CIOCHK: sta ICCOM,x
        jsr CIOV
        bpl :+
        tya
        jmp ERROR
:       rts

; STRLEN bytes from STRADR.
PUTSTR: ldy #0                  ; one by one, for E:'s line copy
@one:   cpy STRLEN
        bne :+
        lda STRLEN+1
        beq @none
        dec STRLEN+1
:       lda (STRADR),y
        sty TMP1
        jsr PUTC
        ldy TMP1
        iny
        bne @one
        inc STRADR+1
        bne @one
@none:  rts

NEWLN:  lda PRCOL
        beq :+
PUTEOL: lda #EOL
        jmp PUTC
:       rts

; The message X of MESSAGES (ends with 0).
PUTMSG: lda MESSAGES,x
        beq :+
        stx TMP2
        jsr PUTC
        ldx TMP2
        inx
        bne PUTMSG
:       rts

; FR0/FR0+1 as a number.
PUTINT: jsr IFP
PUTNUM: jsr FASC
        ldy #0
:       lda (INBUFF),y
        pha
        and #$7F
        sty TMP2
        jsr PUTC
        ldy TMP2
        iny
        pla
        bpl :-
        rts

MESSAGES:
MSGREADY = * - MESSAGES
        .byte "READY", EOL, 0
MSGERROR = * - MESSAGES
        .byte "ERROR-  ", 0
MSGATLN = * - MESSAGES
        .byte " AT LINE ", 0
MSGSTOP = * - MESSAGES
        .byte "STOPPED"
MSGNONE = * - MESSAGES
        .byte 0

; ---------------------------------------------------------------- expressions
; EVAL: the expression at STINDEX. A number ends in FR0 (ETYPE 0), a string in STRADR/STRLEN
; (ETYPE $80). EXPR takes only the operators that bind tighter than A, so one loop serves every
; level: the right operand of an operator is an EXPR at that operator's own level.
EVAL:   lda #0
EXPR:   pha
        jsr OPERAND
@loop:  ldy STINDEX
        lda (STMCUR),y
        cmp #$1D
        bcc @done
        cmp #$2B
        bcs @done
        tay
        lda OPPREC-$1D,y
        tsx
        cmp $0101,x
        bcc @done
        beq @done
        inc STINDEX
        tya
        pha                     ; the operator
        jsr PUSHFR0
        pla
        pha
        tay
        lda OPPREC-$1D,y
        jsr EXPR
        jsr POPFR1              ; the left operand
        pla
        jsr APPLY
        jmp @loop
@done:  pla
EVRTS:  rts

; How tightly the operators $1D-$2A bind (0: NOT, never between two operands).
;               <= <> >= <  >  =  ^  *  +  -  /  NOT OR AND
OPPREC: .byte   4, 4, 4, 4, 4, 4, 7, 6, 5, 5, 6, 0,  1, 2

; Operator A on the left operand in FR1 and the right one in FR0.
APPLY:  sec
        sbc #$1D
        cmp #6
        bcc RELOP
        beq @pow
        cmp #12
        bcs LOGIC
        cmp #9                  ; - and / want the left operand in FR0
        bcc :+
        pha
        jsr SWAP
        pla
:       tax
        jsr @call
        bcs FPERRL
        rts
@pow:   jsr SWAP
        jmp POWER
@call:  lda ARITHH-7,x
        pha
        lda ARITHL-7,x
        pha
        rts
FPERRL: jmp FPERR
ARITHL: .byte <(FMUL-1), <(FADD-1), <(FSUB-1), <(FDIV-1)
ARITHH: .byte >(FMUL-1), >(FADD-1), >(FSUB-1), >(FDIV-1)

; A = 12 OR, 13 AND.
LOGIC:  lsr
        lda FR0+1
        bcs :+
        ora FR1+1
        jmp BOOL
:       beq BOOL
        lda FR1+1
; FR0 = 1 when A is not 0, else 0.
BOOL:   cmp #0
        php
        jsr ZFR0
        plp
        beq NUMRES
        lda #$40
        sta FR0
        lda #1
        sta FR0+1
NUMRES: lda #0
        sta ETYPE
        rts

; Comparison A (0-5): right minus left says which is greater.
RELOP:  pha
        jsr FSUB
        pla
        tay
        ldx #1
        lda FR0+1
        beq RELRES
        ldx #2
        lda FR0
        bpl RELRES
        ldx #4
; X = the outcome (1 equal, 2 less, 4 greater), Y = the comparison 0-5: FR0 = 1 when it holds.
RELRES: txa
        and RELMASK,y
        jmp BOOL
;                <=  <>  >=  <   >   =
RELMASK: .byte 3,  6,  5,  2,  4,  1

; FR0 and FR1 change places.
SWAP:   ldy #5
:       lda FR0,y
        ldx FR1,y
        sta FR1,y
        stx FR0,y
        dey
        bpl :-
        rts
DEEPERR:
        jmp ERR10

; A value with its unary operators: minus and plus apply to the operand itself (-2^2 is 4), NOT to
; what follows up to the next AND or OR.
OPERAND:
        ldy STINDEX
        lda (STMCUR),y
        bmi PRIMTOK             ; a variable: the usual case
        tsx                     ; unary operators recurse: a long run of them may fill the stack
        cpx #$20
        bcc DEEPERR
        cmp #$36
        beq @neg
        cmp #$35
        beq @plus
        cmp #$28
        bne PRIMTOK
        inc STINDEX
        lda #3
        jsr EXPR
        lda FR0+1
        beq :+
        lda #0
        beq BOOL
:       lda #1
        bne BOOL
@plus:  inc STINDEX
        jmp OPERAND
@neg:   inc STINDEX
        jsr OPERAND
NEGATE: lda FR0+1
        beq :+
        lda FR0
        eor #$80
        sta FR0
:       rts

PRIMARY:
        ldy STINDEX
        lda (STMCUR),y
PRIMTOK:
        iny
        sty STINDEX
        tax
        bmi @var
        cmp #$0E
        bne @notnum
        ldx #0
:       lda (STMCUR),y
        sta FR0,x
        iny
        inx
        cpx #6
        bcc :-
        sty STINDEX
        jmp NUMRES
@notnum:
        cmp #$0F
        beq @str
        cmp #$2B
        beq @paren
        cmp #$3D
        bcc @bad
        cmp #$55
        bcs @bad
        jmp FUNCTION
@bad:   jmp ERR17
@paren: tsx
        cpx #$40
        bcc DEEPERR
        jsr EVAL
        inc STINDEX
        rts
@str:   lda (STMCUR),y
        sta STRLEN
        lda #0
        sta STRLEN+1
        iny
        tya
        clc
        adc STMCUR
        sta STRADR
        lda STMCUR+1
        adc #0
        sta STRADR+1
        tya
        clc
        adc STRLEN
        sta STINDEX
        jmp STRRES
@var:   jsr VARADR
        ldy #0
        lda (VARPTR),y
        bmi @svar
        and #$40
        bne @arr
        ldy #7
:       lda (VARPTR),y
        sta FR0-2,y
        dey
        cpy #2
        bcs :-
        jmp NUMRES
@arr:   jsr ARRELEM
        ldy #5
:       lda (PTR2),y
        sta FR0,y
        dey
        bpl :-
        jmp NUMRES
@svar:  jsr STRVAR
        jmp STRREL

; VARPTR = the value-table entry of the variable token A.
VARADR: asl
        ldx #0
        stx VARPTR+1
        asl
        rol VARPTR+1
        asl
        rol VARPTR+1
        clc
        adc VVTP
        sta VARPTR
        lda VARPTR+1
        adc VVTP+1
        sta VARPTR+1
        rts

; A string variable's value (VARPTR), cut by a subscript when one follows.
STRVAR: jsr STRBASE
        jsr PEEKTOK
        cmp #$37
        bne @done
        inc STINDEX
        jsr SUBSCR
        lda STRLEN
        sta PTR1
        lda STRLEN+1
        sta PTR1+1
        jsr CUTSTR
        lda PTR2
        sta STRLEN
        lda PTR2+1
        sta STRLEN+1
@done:  lda #$80
        sta ETYPE
        rts

; Characters INT1 to INT2 (from SUBSCR; to the limit PTR1 when there was one number) of STRADR:
; INT1 = the bytes before them, STRADR moved to them, PTR2 = their count. Error 5 outside.
CUTSTR: lda INT2+1
        bpl :+
        lda PTR1
        sta INT2
        lda PTR1+1
        sta INT2+1
:       lda INT1
        bne :+
        lda INT1+1
        beq @bad
        dec INT1+1
:       dec INT1
        lda PTR1
        cmp INT2
        lda PTR1+1
        sbc INT2+1
        bcc @bad
        lda INT2
        sec
        sbc INT1
        sta PTR2
        lda INT2+1
        sbc INT1+1
        sta PTR2+1
        bcc @bad
        lda STRADR
        clc
        adc INT1
        sta STRADR
        lda STRADR+1
        adc INT1+1
        sta STRADR+1
        rts
@bad:   jmp LENERR

DIMERR2:
        jmp DIMERR

; STRADR, STRLEN and STRDIM of the DIMed string at VARPTR; error 9 when it is not DIMed.
STRBASE:
        ldy #0
        lda (VARPTR),y
        lsr
        bcc DIMERR2
        ldy #2
        lda (VARPTR),y
        clc
        adc STARP
        sta STRADR
        iny
        lda (VARPTR),y
        adc STARP+1
        sta STRADR+1
        iny
        lda (VARPTR),y
        sta STRLEN
        iny
        lda (VARPTR),y
        sta STRLEN+1
        iny
        lda (VARPTR),y
        sta STRDIM
        iny
        lda (VARPTR),y
        sta STRDIM+1
        rts

; The subscript of a string at STINDEX (past its '('): INT1, and INT2 ($FFFF when there is one number).
SUBSCR: ldx #STRADR
        jsr PUSH6
        lda VARPTR
        pha
        lda VARPTR+1
        pha
        jsr EVINT
        lda FR0
        pha
        lda FR0+1
        pha
        lda #$FF
        sta INT2
        sta INT2+1
        jsr PEEKTOK
        cmp #$3C
        bne :+
        inc STINDEX
        jsr EVINT
        lda FR0
        sta INT2
        lda FR0+1
        sta INT2+1
:       pla
        sta INT1+1
        pla
        sta INT1
        pla
        sta VARPTR+1
        pla
        sta VARPTR
        inc STINDEX
        ldx #STRADR
        jmp POP6

; PTR2 = the element of the array at VARPTR named by the subscript at STINDEX (its '(' token).
ARRELEM:
        ldy #0
        lda (VARPTR),y
        lsr
        bcc DIMERR2
        inc STINDEX
        jsr SUBSCR
        lda INT2+1
        bpl :+
        lda #0
        sta INT2
        sta INT2+1
:
        ldy #4                  ; within the dimensions
        lda INT1
        cmp (VARPTR),y
        iny
        lda INT1+1
        sbc (VARPTR),y
        bcs @dim
        iny
        lda INT2
        cmp (VARPTR),y
        iny
        lda INT2+1
        sbc (VARPTR),y
        bcs @dim
        lda (VARPTR),y          ; row length 1: the index is the first subscript
        dey
        ora #0
        bne @mul
        lda (VARPTR),y
        cmp #1
        bne @mul
        lda INT1
        sta PTR2
        lda INT1+1
        sta PTR2+1
        jmp @six
@mul:   lda (VARPTR),y
        sta TMP1
        iny
        lda (VARPTR),y
        sta TMP2
        jsr MUL16
        lda PTR2
        clc
        adc INT2
        sta PTR2
        lda PTR2+1
        adc INT2+1
        sta PTR2+1
@six:   jsr TIMES6
        ldy #2
        lda (VARPTR),y
        clc
        adc PTR2
        sta PTR2
        iny
        lda (VARPTR),y
        adc PTR2+1
        sta PTR2+1
        lda PTR2
        clc
        adc STARP
        sta PTR2
        lda PTR2+1
        adc STARP+1
        sta PTR2+1
        rts
@dim:   jmp DIMERR

; PTR2 times 6 (the bytes of so many numbers); error 2 when that does not fit.
TIMES6: asl PTR2
        rol PTR2+1
        bcs MULBIG
        lda PTR2
        ldx PTR2+1
        asl PTR2
        rol PTR2+1
        bcs MULBIG
        adc PTR2
        sta PTR2
        txa
        adc PTR2+1
        sta PTR2+1
        bcs MULBIG
        rts

; PTR2 = INT1 * TMP1/TMP2 (16 bits kept); INT1 is used up.
; Error 2 when the product does not fit: nothing that large fits in memory.
MUL16:  lda #0
        sta PTR2
        sta PTR2+1
        ldx #16
@bit:   asl PTR2
        rol PTR2+1
        bcs @big
        asl INT1
        rol INT1+1
        bcc :+
        lda PTR2
        clc
        adc TMP1
        sta PTR2
        lda PTR2+1
        adc TMP2
        sta PTR2+1
        bcs @big
:       dex
        bne @bit
        rts
@big:
MULBIG: jmp ERR2

; After a string: a string comparison, when one follows, turns it into 1 or 0.
STRREL: jsr PEEKTOK
        cmp #$2F
        bcc @no
        cmp #$35
        bcs @no
        inc STINDEX
        sbc #$2E                ; carry clear: 0-5
        pha
        ldx #STRADR
        jsr PUSH6
        jsr PRIMARY
        lda STRADR
        sta PTR1
        lda STRADR+1
        sta PTR1+1
        lda STRLEN
        sta INT2
        lda STRLEN+1
        sta INT2+1
        ldx #STRADR
        jsr POP6
        jsr STRCMP
        tax
        pla
        tay
        jmp RELRES
@no:    rts

; STRADR/STRLEN against PTR1/INT2: A = 1 equal, 2 less, 4 greater.
STRCMP: ldy #0
@next:  lda STRLEN
        ora STRLEN+1
        beq @lend
        lda INT2
        ora INT2+1
        beq @gt
        lda (STRADR),y
        cmp (PTR1),y
        bcc @lt
        bne @gt
        ldx #STRADR
        jsr INCW
        ldx #PTR1
        jsr INCW
        ldx #STRLEN
        jsr DECW
        ldx #INT2
        jsr DECW
        jmp @next
@lend:  lda INT2
        ora INT2+1
        bne @lt
        lda #1
        rts
@lt:    lda #2
        rts
@gt:    lda #4
        rts

; Integer arguments: EVINT 0-65535 in FR0/FR0+1 (error 3 otherwise), EVBYTE 0-255 in A, EVLINE a
; line number 0-32767 in INT1 (error 7 above).
EVINT:  jsr EVAL
FPI16:  lda FR0                 ; a whole number 1-9999 is converted here: it is the usual case
        sec
        sbc #$40
        cmp #2
        bcs @os                 ; below 1, 10000 and up, negative: the OS rounds and checks
        tax                     ; 0: one base-100 digit, 1: two
        lda FR0+2,x
        ora FR0+3
        ora FR0+4
        ora FR0+5
        bne @os                 ; a fraction
        lda FR0+1,x
        jsr BCDBIN
        pha                     ; the units
        lda #0
        sta FR0
        dex
        bmi @add                ; no hundreds
        lda FR0+1
        jsr BCDBIN
        sta FR0                 ; the hundreds times 100, shifted in with the multiplier
        lda #0
        ldx #8
        lsr FR0
@mul:   bcc :+
        clc
        adc #100
:       ror
        ror FR0
        dex
        bne @mul
@add:   sta FR0+1
        pla
        clc
        adc FR0
        sta FR0
        bcc :+
        inc FR0+1
:       rts
@os:    jsr FPI
        bcs VALERRL
        rts
EVBYTE: jsr EVINT
        lda FR0+1
        bne VALERRL
        lda FR0
        rts
EVLINE: jsr EVLN0
        sta INT1+1
        lda FR0
        sta INT1
        rts
EVLN0:  jsr EVINT
        lda FR0+1
        bmi :+
        rts
:       jmp ERR7

VALERRL:
        jmp VALERR

; FR0 = A or the word FR0/FR0+1, as a number.
IFPA:   sta FR0
        lda #0
        sta FR0+1
IFPW:   lda #0
        sta ETYPE
        jmp IFP

; FR0 = FR0 ^ FR1. Whole powers up to 99 multiply out exactly; the rest go through the logarithm.
POWER:  lda FR1+1
        bne :+
        jmp LD0ONE              ; x^0 = 1
:       lda FR1
        and #$7F
        cmp #$40
        bne @real
        lda FR1+2
        ora FR1+3
        ora FR1+4
        ora FR1+5
        bne @real
        lda FR1
        pha                     ; the exponent's sign
        lda FR1+1
        jsr BCDBIN
        sta TMP3
        jsr PUSHFR0
@times: dec TMP3
        beq @signed
        jsr POPFR1              ; the base, kept on the stack
        ldx #FR1
        jsr PUSH6
        jsr FMUL
        bcs FPERR2
        jmp @times
@signed:
        jsr POPFR1
        pla
        bpl @rts
        jsr RECIP
        bcs FPERR2
@rts:   rts
@real:  lda FR0+1
        beq @rts                ; 0 to a power
        lda FR0
        bmi VALERR
        jsr PUSHFR1
        jsr LOG10
        bcs VALERR
        jsr POPFR1
        jsr FMUL
        bcs FPERR2
        jsr EXP10
        bcs FPERR2
        rts
FPERR2: jmp FPERR

; A (two BCD digits) as binary.
BCDBIN: pha
        and #$F0
        lsr
        sta TMP1
        lsr
        lsr
        adc TMP1
        sta TMP1
        pla
        and #$0F
        adc TMP1
        rts

LD0ONE: ldx #<FPONE
        ldy #>FPONE
        jmp FLD0R

; The value stack: six bytes an entry; too deep is error 10. PUSH6/POP6 take the page-zero
; address in X.
PUSHFR0:
        ldx #FR0
PUSH6:  lda ARGP
        cmp #ARGTOP
        bcs ERR10
        tay
        adc #6                  ; (carry clear)
        sta ARGP
:       lda 0,x
        sta ARGSTK,y
        inx
        iny
        cpy ARGP
        bne :-
        rts

PUSHFR1:
        ldx #FR1
        bne PUSH6
POPFR1: ldx #FR1
        .byte $2C
POPFR0: ldx #FR0
POP6:   ldy ARGP
        sty TMP4
        tya
        sec
        sbc #6
        sta ARGP
        tay
:       lda ARGSTK,y
        sta 0,x
        inx
        iny
        cpy TMP4
        bne :-
        rts

; Error entries: each loads its number and skips the loads after it.
ERR2:
        lda #2
        .byte $2C
VALERR:
ERR3:
        lda #3
        .byte $2C
ERR4:
        lda #4
        .byte $2C
LENERR:
ERR5:
        lda #5
        .byte $2C
ERR6:
        lda #6
        .byte $2C
ERR7:
        lda #7
        .byte $2C
ERR8:
        lda #8
        .byte $2C
DIMERR:
ERR9:
        lda #9
        .byte $2C
ERR10:
        lda #10
        .byte $2C
FPERR:
ERR11:
        lda #11
        .byte $2C
ERR12:
        lda #12
        .byte $2C
ERR13:
        lda #13
        .byte $2C
ERR14:
        lda #14
        .byte $2C
ERR16:
        lda #16
        .byte $2C
XERRLN:
ERR17:
        lda #17
        .byte $2C
ERR18:
        lda #18
        .byte $2C
ERR20:
        lda #20
        jmp ERROR

; ---------------------------------------------------------------- statements
STMTL:
        .byte <(XREM-1), <(XREM-1), <(XINPUT-1), <(XCOLOR-1), <(XLIST-1), <(XENTER-1)
        .byte <(XLET-1), <(XIF-1), <(XFOR-1), <(XNEXT-1), <(XGOTO-1), <(XGOTO-1)
        .byte <(XGOSUB-1), <(XTRAP-1), <(XBYE-1), <(XCONT-1), <(XDIM-1), <(XCLOSE-1)
        .byte <(XCLR-1), <(XDEG-1), <(XDIM-1), <(XEND-1), <(XNEW-1), <(XOPEN-1)
        .byte <(XLOAD-1), <(XSAVE-1), <(XSTATUS-1), <(XNOTE-1), <(XPOINT-1), <(XXIO-1)
        .byte <(XON-1), <(XPOKE-1), <(XPRINT-1), <(XRAD-1), <(XREAD-1), <(XRESTORE-1)
        .byte <(XRETURN-1), <(XRUN-1), <(XSTOP-1), <(XPOP-1), <(XPRINT-1), <(XGET-1)
        .byte <(XPUT-1), <(XGRAPH-1), <(XPLOT-1), <(XPOSIT-1), <(XDOS-1), <(XDRAWTO-1)
        .byte <(XSETCOL-1), <(XLOCATE-1), <(XSOUND-1), <(XLPRINT-1), <(XCSAVE-1), <(XCLOAD-1)
        .byte <(XLET-1), <(XERRLN-1)
STMTH:
        .byte >(XREM-1), >(XREM-1), >(XINPUT-1), >(XCOLOR-1), >(XLIST-1), >(XENTER-1)
        .byte >(XLET-1), >(XIF-1), >(XFOR-1), >(XNEXT-1), >(XGOTO-1), >(XGOTO-1)
        .byte >(XGOSUB-1), >(XTRAP-1), >(XBYE-1), >(XCONT-1), >(XDIM-1), >(XCLOSE-1)
        .byte >(XCLR-1), >(XDEG-1), >(XDIM-1), >(XEND-1), >(XNEW-1), >(XOPEN-1)
        .byte >(XLOAD-1), >(XSAVE-1), >(XSTATUS-1), >(XNOTE-1), >(XPOINT-1), >(XXIO-1)
        .byte >(XON-1), >(XPOKE-1), >(XPRINT-1), >(XRAD-1), >(XREAD-1), >(XRESTORE-1)
        .byte >(XRETURN-1), >(XRUN-1), >(XSTOP-1), >(XPOP-1), >(XPRINT-1), >(XGET-1)
        .byte >(XPUT-1), >(XGRAPH-1), >(XPLOT-1), >(XPOSIT-1), >(XDOS-1), >(XDRAWTO-1)
        .byte >(XSETCOL-1), >(XLOCATE-1), >(XSOUND-1), >(XLPRINT-1), >(XCSAVE-1), >(XCLOAD-1)
        .byte >(XLET-1), >(XERRLN-1)

XREM    = EVRTS

.if !(FULL && SINCOS && CASSOPS)
XMISSING = ERR17
.endif


; The next token (PEEKTOK), and past it (NEXTTOK).
PEEKTOK:
        ldy STINDEX
        lda (STMCUR),y
        rts
NEXTTOK:
        jsr PEEKTOK
        inc STINDEX
        rts

; Carry set, and past it, when a ',' follows.
COMMA:  jsr PEEKTOK
        cmp #$12
        bne :+
        inc STINDEX
        sec
        rts
:       clc
        rts

; True at the end of the statement.
ATEND:  ldy STINDEX
        lda (STMCUR),y
        cmp #$14
        beq :+
        cmp #$16
:       rts

XLET:   jsr VARTOK
        bmi @str
        jsr NUMTARGET
        inc STINDEX             ; '='
        jsr EVAL
        jmp STORENUM
@str:   jsr STRLVAL
        inc STINDEX
        jsr EVAL
        jmp STRSTORE

; LVPTR = where the numeric variable VARPTR (an array: its element) keeps its value.
NUMTARGET:
        and #$40
        bne @arr
        lda VARPTR
        clc
        adc #2
        sta LVPTR
        lda VARPTR+1
        adc #0
        sta LVPTR+1
        rts
@arr:   jsr ARRELEM
        lda PTR2
        sta LVPTR
        lda PTR2+1
        sta LVPTR+1
        rts

; The variable at STINDEX as a numeric target.
NUMLV:  jsr VARTOK
        jmp NUMTARGET

; VARPTR = the variable of the next token, A = its type byte.
VARTOK: jsr NEXTTOK
        jsr VARADR
        ldy #0
        lda (VARPTR),y
        rts

STORENUM:
        ldy #5
:       lda FR0,y
        sta (LVPTR),y
        dey
        bpl :-
        rts

; A string target at VARPTR (STINDEX past its token): LVPTR = first byte, LVMAX = room, LVX =
; bytes before it, HASY = an end was given.
STRLVAL:
        jsr STRBASE
        lda #0
        sta HASY
        sta INT1
        sta INT1+1
        lda STRDIM
        sta PTR2
        lda STRDIM+1
        sta PTR2+1
        jsr PEEKTOK
        cmp #$37
        bne @done
        inc STINDEX
        jsr SUBSCR
        lda INT2+1
        bmi :+
        inc HASY
:       lda STRDIM
        sta PTR1
        lda STRDIM+1
        sta PTR1+1
        jsr CUTSTR
@done:  lda PTR2
        sta LVMAX
        lda PTR2+1
        sta LVMAX+1
        lda INT1
        sta LVX
        lda INT1+1
        sta LVX+1
        lda STRADR
        sta LVPTR
        lda STRADR+1
        sta LVPTR+1
        lda VARPTR
        sta LVVAR
        lda VARPTR+1
        sta LVVAR+1
        rts

; The string STRADR/STRLEN into the target STRLVAL set up, cut to its room.
STRSTORE:
        lda STRLEN
        cmp LVMAX
        lda STRLEN+1
        sbc LVMAX+1
        bcc :+
        lda LVMAX
        sta STRLEN
        lda LVMAX+1
        sta STRLEN+1
:       lda STRADR
        sta PTR1
        lda STRADR+1
        sta PTR1+1
        lda LVPTR
        sta PTR2
        lda LVPTR+1
        sta PTR2+1
        lda STRLEN
        sta MVLEN
        lda STRLEN+1
        sta MVLEN+1
        jsr MEMMOVE
        lda LVX                 ; the new length
        clc
        adc STRLEN
        sta STRLEN
        lda LVX+1
        adc STRLEN+1
        sta STRLEN+1
        lda HASY
        beq @set
        ldy #4                  ; a middle part never shortens the string
        lda (LVVAR),y
        cmp STRLEN
        iny
        lda (LVVAR),y
        sbc STRLEN+1
        bcs @keep
@set:   ldy #4
        lda STRLEN
        sta (LVVAR),y
        iny
        lda STRLEN+1
        sta (LVVAR),y
@keep:  rts

XIF:    jsr EVAL
        lda FR0+1
        bne :+
        lda LINLEN              ; false: the rest of the line is skipped
        sta NXTSTD
        rts
:       inc STINDEX             ; THEN
        ldy STINDEX
        cpy NXTSTD
        bcc XGOTO
        rts

XGOTO:  jsr EVLINE
        jsr FINDTGT
        jmp SETLINE

; PTR1 = line INT1, error 12 when there is none. Forward jumps search from the current line.
FINDTGT:
        ldy #1
        lda (STMCUR),y
        bmi @start
        cmp INT1+1
        bcc @here
        bne @start
        dey
        lda (STMCUR),y
        cmp INT1
        bcs @start
@here:  lda STMCUR
        sta PTR1
        lda STMCUR+1
        sta PTR1+1
        jsr FINDFROM
        jmp @check
@start: jsr FINDLINE
@check: bcs :+
        rts
:       jmp ERR12

SETLINE:
        lda PTR1
        sta STMCUR
        lda PTR1+1
        sta STMCUR+1
        jmp SETLINE0

XGOSUB: jsr EVLINE
        jsr FINDTGT
GOSUBTO:
        lda #6
        jsr PUSHENT
        ldy #0
        lda #0
        jsr PUTHDR
        jmp SETLINE

; A bytes on the run-time stack: PTR3 = the new entry. Error 2 when memory is full.
PUSHENT:
        ldx BMEMTOP
        stx PTR3
        ldy BMEMTOP+1
        sty PTR3+1
        clc
        adc PTR3
        bcc :+
        iny
:       cmp MEMTOP
        tax
        tya
        sbc MEMTOP+1
        bcs @full
        stx BMEMTOP
        sty BMEMTOP+1
        jmp SETAPP
@full:  jmp ERR2

; The return point (this line, the next statement) at offset Y of the entry PTR3, type A.
PUTHDR: sta TMP1
        sty TMP2
        ldy #0
        lda (STMCUR),y
        ldy TMP2
        sta (PTR3),y
        ldy #1
        lda (STMCUR),y
        ldy TMP2
        iny
        sta (PTR3),y
        iny
        lda NXTSTD
        sta (PTR3),y
        iny
        lda STMCUR
        sec
        sbc STMTAB
        sta (PTR3),y
        iny
        lda STMCUR+1
        sbc STMTAB+1
        sta (PTR3),y
        iny
        lda TMP1
        sta (PTR3),y
        rts

; Back to the return point of the header PTR3; error 15 when its line is gone.
RESUME: ldy #3                  ; the line, kept as an offset into the program
        lda (PTR3),y
        clc
        adc STMTAB
        sta STMCUR
        iny
        lda (PTR3),y
        adc STMTAB+1
        sta STMCUR+1
        ldy #2
        lda (PTR3),y
        sta NXTSTD
        lda (STMCUR),y
        sta LINLEN
        rts

; PTR3 = the header of the top entry; carry set when the stack is empty. A = its type.
TOPENT: lda BMEMTOP
        sta PTR2
        lda BMEMTOP+1
        sta PTR2+1
; NEXTENT: the same for the entry that ends at PTR2.
NEXTENT:
        lda RUNSTK
        cmp PTR2
        lda RUNSTK+1
        sbc PTR2+1
        bcs :+
        jsr ENTRYHDR
        ldy #5
        lda (PTR3),y
        clc
:       rts

; Drops the top entry (type A, header PTR3).
DROPENT:
        tax
        lda PTR3
        sta BMEMTOP
        lda PTR3+1
        sta BMEMTOP+1
        txa
        beq :+
        lda BMEMTOP
        sec
        sbc #12
        sta BMEMTOP
        bcs :+
        dec BMEMTOP+1
:       rts

XRETURN:
        jsr TOPENT
        bcs @none
        pha
        jsr DROPENT
        pla
        bne XRETURN
        jmp RESUME
@none:  jmp ERR16

XPOP:   jsr TOPENT
        bcs :+
        jsr DROPENT
:       rts

XFOR:   jsr NEXTTOK
        pha
        jsr VARADR
        lda #0
        jsr NUMTARGET
        inc STINDEX             ; '='
        jsr EVAL
        jsr STORENUM
        inc STINDEX             ; TO
        jsr EVAL
        jsr PUSHFR0
        jsr PEEKTOK
        cmp #$1A
        bne :+
        inc STINDEX
        jsr EVAL
        jmp @step
:       ldx #<FPONE
        ldy #>FPONE
        jsr FLD0R
@step:  pla
        sta TMP3
        ; an older loop of this variable ends here, with what was opened inside it
        jsr TOPENT
@older: bcs @push
        beq @push               ; not across a GOSUB
        ldx PTR3+1
        lda PTR3
        sec
        sbc #12
        bcs :+
        dex
:       sta PTR2
        stx PTR2+1
        lda (PTR3),y
        cmp TMP3
        beq :+
        jsr NEXTENT
        jmp @older
:       lda PTR2
        sta BMEMTOP
        lda PTR2+1
        sta BMEMTOP+1
@push:  lda #18
        jsr PUSHENT
        ldx #FR0+6              ; the limit beside the step: the entry holds them in this order
        jsr POP6
        ldy #11
:       lda FR0,y
        sta (PTR3),y
        dey
        bpl :-
        ldy #12
        lda TMP3
        jmp PUTHDR

XNEXT:  jsr NEXTTOK
        sta TMP3
@find:  jsr TOPENT
        bcs @err
        beq @err
        cmp TMP3
        beq @found
        jsr DROPENT
        jmp @find
@err:   jmp ERR13
@found: lda PTR3
        sec
        sbc #12
        sta PTR1
        lda PTR3+1
        sbc #0
        sta PTR1+1
        lda TMP3
        jsr VARADR
        lda #0
        jsr NUMTARGET
        ldx LVPTR
        ldy LVPTR+1
        jsr FLD0R
        ldx PTR1                ; + the step
        ldy PTR1+1
        jsr FLD1R
        jsr FADD
        bcs @ovf
        jsr STORENUM
        ldy #11
:       lda (PTR1),y
        sta FR1-6,y
        dey
        cpy #6
        bcs :-
        jsr FSUB
        lda FR0+1
        beq @again
        ldy #0
        lda (PTR1),y
        eor FR0
        bmi @again              ; not past the limit in the step's direction
        lda PTR1
        sta BMEMTOP
        lda PTR1+1
        sta BMEMTOP+1
        rts
@again: jmp RESUME
@ovf:   jmp FPERR

XON:    jsr EVBYTE
        sta LVX                 ; which target
        jsr NEXTTOK
        sta LVX+1               ; GOTO or GOSUB
@item:  dec LVX
        bmi @rts                ; 0 (or past every target a line can hold): on to the next statement
        beq @this
        jsr EVAL                ; a target passed over
        jsr COMMA
        bcc @rts
        bne @item
@this:  jsr EVLINE
        jsr FINDTGT
        lda LVX+1
        cmp #$18
        bne :+
        jmp GOSUBTO
:       jmp SETLINE
@rts:   rts

XTRAP:  jsr EVINT
        lda FR0
        sta TRAPLN
        lda FR0+1
        sta TRAPLN+1
        rts

XCONT:  lda STOPLN
        clc
        adc #1
        sta INT1
        lda STOPLN+1
        adc #0
        sta INT1+1
        jsr FINDLINE
; On at the line PTR1, or to READY when it is no program line.
GOLINE: jsr ISPROG
        bcs :+
        jmp SETLINE
:       jmp ENDRUN

; Carry clear when PTR1 is a program line (not the end, not the direct line).
ISPROG: lda PTR1
        cmp STARP
        lda PTR1+1
        sbc STARP+1
        bcs :+
        ldy #1
        lda (PTR1),y
        asl
:       rts

XEND:   jsr ENDIO
        jmp ENDRUN

XRUN:   jsr ATEND
        beq :+
        jsr LOADFILE
:       jsr CLRALL
        lda #$80
        sta TRAPLN+1
        lda STMTAB
        sta PTR1
        lda STMTAB+1
        sta PTR1+1
        jmp GOLINE

XNEW:   jsr INITMEM
        jmp READY

XCLR    = CLRALL

; Numbers to 0, strings and arrays un-DIMed and freed, the run-time stack emptied, DATA restored.
CLRALL: lda VVTP
        sta PTR1
        lda VVTP+1
        sta PTR1+1
@var:   lda PTR1
        cmp STMTAB
        lda PTR1+1
        sbc STMTAB+1
        bcs @done
        ldy #0
        lda (PTR1),y
        and #$FE
        sta (PTR1),y
        lda #0
        ldy #7
:       sta (PTR1),y
        dey
        cpy #2
        bcs :-
        lda PTR1
        clc
        adc #8
        sta PTR1
        bcc @var
        inc PTR1+1
        bcs @var
@done:  lda STARP
        sta RUNSTK
        sta BMEMTOP
        lda STARP+1
        sta RUNSTK+1
        sta BMEMTOP+1
        jsr SETAPP
RESTORE0:
        lda STMTAB
        sta DATALN
        lda STMTAB+1
        sta DATALN+1
SETDATA:
        lda #3
        sta DATASTM
        lda #0
        sta DATAOFF
        rts

XRESTORE:
        jsr ATEND
        beq RESTORE0
        jsr EVLINE
        jsr FINDLINE
        lda PTR1
        sta DATALN
        lda PTR1+1
        sta DATALN+1
        jmp SETDATA

XDEG:   lda #6
        .byte $2C               ; skips the next two bytes
XRAD:   lda #0
        sta DEGFLG
        rts

XDOS:   jmp (DOSVEC)
XBYE    = BLKBDV

XDIM:   jsr VARTOK
        ldx VARPTR
        stx LVVAR
        ldx VARPTR+1
        stx LVVAR+1
        lsr
        bcs @dimerr
        inc STINDEX             ; its '('
        jsr SUBSCR
        ldy #0
        lda (LVVAR),y
        bmi @str
        ldx #INT1               ; an array: N+1 by M+1 elements of 6 bytes
        jsr INCW
        ldx #INT2               ; (M+1 is 1 without a second number)
        jsr INCW
        lda INT2
        ora INT2+1
        bne :+
        inc INT2
:       lda INT1
        pha
        lda INT1+1
        pha
        lda INT2
        sta TMP1
        lda INT2+1
        sta TMP2
        jsr MUL16
        jsr TIMES6
        pla
        sta INT1+1
        pla
        sta INT1
        lda PTR2
        ldx PTR2+1
        jmp @place
@dimerr:
        jmp DIMERR
@str:   lda INT1                ; a string: length 0 and its DIM, which is not 0
        sta INT2
        ldx INT1+1
        stx INT2+1
        ora INT1+1
        beq @dimerr
        lda #0
        sta INT1
        sta INT1+1
        lda INT2
@place: sta GAP                 ; at the end of the string and array space
        stx GAP+1
        ldx #14
        jsr EXPANDAT
        ldy #0
        lda (LVVAR),y
        ora #1
        sta (LVVAR),y
        ldy #2
        lda PTR3
        sec
        sbc STARP
        sta (LVVAR),y
        iny
        lda PTR3+1
        sbc STARP+1
        sta (LVVAR),y
        ldx #0                  ; the two sizes (the elements are not cleared, as on the machine)
:       iny
        lda INT1,x
        sta (LVVAR),y
        inx
        cpx #4
        bcc :-
        jsr COMMA
        bcc :+
        jmp XDIM
:       rts

; The word at X plus one (INCW) or minus one (DECW).
INCW:   inc 0,x
        bne :+
        inc 1,x
:       rts
DECW:   lda 0,x
        bne :+
        dec 1,x
:       dec 0,x
        rts

XPOKE:  lda #2
        jsr GETARGS
        lda ARGV
        sta PTR1
        lda ARGV+1
        sta PTR1+1
        ldx #2
        jsr ARGBYTE
        ldy #0
        sta (PTR1),y
        rts

XCOLOR: jsr EVBYTE
        sta COLOR
        rts

XSETCOL:
        lda #3
        jsr GETARGS
        ldy #5
        ldx #0
        jsr ARGLT
        pha
        ldx #2
        jsr NIBBLES
        tay
        pla
        tax
        tya
        sta COLOR0,x
        rts

; Arguments X and X+2 (ARGV offsets), each 0-15, as one byte: the first in the high nibble.
NIBBLES:
        ldy #16
        jsr ARGLT
        asl
        asl
        asl
        asl
        sta TMP2
        inx
        inx
        ldy #16
        jsr ARGLT
        ora TMP2
        rts

XSOUND: lda #4
        jsr GETARGS
        ldx #4
        jsr NIBBLES
        pha
        ldx #0
        ldy #4
        jsr ARGLT
        asl
        pha
        ldx #2
        jsr ARGBYTE
        tay
        pla
        tax
        tya
        sta AUDF1,x
        pla
        sta AUDC1,x
        lda #0
        sta AUDCTL
        lda #3
        sta SKCTL
        rts

; A integer arguments (a '#' before one is passed over) into ARGV.
GETARGS:
        ldx #0
@arg:   pha
        txa
        pha
        jsr PEEKTOK
        cmp #$1C
        bne :+
        inc STINDEX
:       jsr EVINT
        pla
        tax
        lda FR0
        sta ARGV,x
        lda FR0+1
        sta ARGV+1,x
        inx
        inx
        pla
        sec
        sbc #1
        beq :+
        inc STINDEX
        jmp @arg
:       rts

; Argument X (an ARGV offset) below Y, in A; error 3 otherwise. ARGBYTE: below 256.
ARGBYTE:
        ldy #0
ARGLT:  sty TMP1
        lda ARGV+1,x
        bne @bad
        lda ARGV,x
        ldy TMP1
        beq :+
        cmp TMP1
        bcs @bad
:       rts
@bad:   jmp VALERR

; Argument X as a channel: X = channel * 16; error 20 above 7.
; EVCHAN: '#' and the channel, ARGCHAN0: the first argument.
EVCHAN: lda #1
        jsr GETARGS
ARGCHAN0:
        ldx #0
ARGCHAN:
        lda ARGV+1,x
        bne :+
        lda ARGV,x
        cmp #8
        bcs :+
        asl
        asl
        asl
        asl
        tax
        rts
:       jmp ERR20

; '#' and the channel: X = channel * 16; error 20 above 7.

; Past a ',' or ';' when one follows.
SKIPSEP:
        jsr PEEKTOK
        cmp #$12
        beq :+
        cmp #$15
        bne :++
:       inc STINDEX
:       rts

XPRINT: lda #0
        sta IOCBX
PRITEMS:
        lda #0
        sta PRSEP
@item:  jsr ATEND
        beq @end
        cmp #$1C
        bne :+
        jsr EVCHAN
        stx IOCBX
        jsr SKIPSEP
        jmp @item
:       cmp #$15
        beq @semi
        cmp #$12
        bne @value
        jsr TAB
@semi:  inc STINDEX
        lda #1
        sta PRSEP
        bne @item
@value: jsr EVAL
        bit ETYPE
        bmi :+
        jsr PUTNUM
        jmp :++
:       jsr PUTSTR
:       lda #0
        sta PRSEP
        beq @item
@end:   lda PRSEP
        bne :+
        jsr PUTEOL
:       lda #0
        sta IOCBX
        rts

; A comma: blanks to the next multiple of PTABW, at least one.
TAB:    lda #' '
        jsr PUTC
        lda PTABW
        beq @done
        lda PRCOL
:       cmp PTABW
        bcc :+
        sbc PTABW
        bcs :-
:       cmp #0
        bne TAB
@done:  rts

XLPRINT:
        lda #<PNAME
        ldy #>PNAME
        jsr OPEN7W
        lda #$70
        sta IOCBX
        jsr PRITEMS
        jmp CLOSE7


XINPUT: lda #0
        sta INCHAN
        jsr PEEKTOK
        cmp #$1C
        bne @rec
        jsr EVCHAN
        stx INCHAN
        jsr SKIPSEP
@rec:   jsr INREC
@var:   jsr SETLBUF
        jsr VARTOK
        bmi @str
        jsr NUMTARGET
        jsr NUMITEM
@more:  jsr COMMA
        bcc @done
        ldy CIX
        lda (INBUFF),y
        cmp #EOL
        beq @rec
        bne @var
@done:  rts
@str:   jsr STRLVAL
        ldx #EOL
        jsr STRITEM
        jmp @more

; The text at INBUFF from CIX up to the EOL or the character X into the string target; CIX and A
; at the character that ended it.
STRITEM:
        stx TMP2
        ldy CIX
        sty TMP1
:       lda (INBUFF),y
        cmp #EOL
        beq :+
        cmp TMP2
        beq :+
        iny
        bne :-
:       sty CIX
        pha
        jsr TEXTVAL
        jsr STRSTORE
        pla
        rts

; STRADR/STRLEN = the text at INBUFF from offset TMP1 up to CIX.
TEXTVAL:
        lda TMP1
        clc
        adc INBUFF
        sta STRADR
        lda INBUFF+1
        adc #0
        sta STRADR+1
        lda CIX
        sec
        sbc TMP1
        sta STRLEN
        lda #0
        sta STRLEN+1
        rts

; A number at INBUFF+CIX into LVPTR; then a ',' (passed) or the EOL must follow, else error 8.
NUMITEM:
        jsr SKIPBL
        jsr AFP
        bcs @bad
        jsr STORENUM
        jsr SKIPBL
        cmp #','
        bne :+
        inc CIX
        rts
:       cmp #EOL
        bne @bad
        rts
@bad:   jmp ERR8

; CIX past blanks at INBUFF; A = the character there, Y = CIX.
SKIPSP:
SKIPBL: jsr SKPSPC
        lda (INBUFF),y
        rts

; One record for INPUT into LBUFF, CIX at its start. From E: with a '?' prompt; E: hands back its
; whole logical line, so what we printed on it is stepped over.
INREC:  lda INCHAN
        bne @get
        lda #'?'
        jsr PUTC
@get:   ldx INCHAN
        jsr GETREC
        bpl :+
        tya
        jmp ERROR
:       lda #0
        sta CIX
        lda INCHAN
        bne @done
        ldy #0
:       cpy PRCOL
        beq :+
        lda LBUFF,y
        cmp #EOL
        beq :+
        iny
        bne :-
:       sty CIX
        lda #0
        sta PRCOL
@done:  rts

XREAD:  jsr NEXTDATA
        jsr VARTOK
        bmi @str
        jsr NUMTARGET
        jsr DATATEXT
        jsr NUMITEM
        ldy CIX
        dey
        lda (INBUFF),y
        cmp #','
        beq @next
        lda #0
        sta DATAOFF
        beq @more
@str:   jsr STRLVAL
        jsr DATATEXT
        ldx #','
        jsr STRITEM
        ldy CIX
        iny
        cmp #','
        beq :+
        ldy #0
:       sty DATAOFF
        jmp @more
@next:  lda CIX
        sta DATAOFF
@more:  jsr COMMA
        bcc :+
        jmp XREAD
:       rts

; INBUFF = the DATA line, CIX = Y = the item.
DATATEXT:
        lda DATALN
        sta INBUFF
        lda DATALN+1
        sta INBUFF+1
        ldy DATAOFF
        sty CIX
        rts

; DATAOFF at the next DATA item, looking on from DATALN/DATASTM; error 6 when there is none.
NEXTDATA:
        lda DATAOFF
        beq @stmt
        rts
@stmt:  lda DATALN
        sta PTR1
        lda DATALN+1
        sta PTR1+1
        jsr ISPROG
        bcs @out
        ldy #2
        lda (DATALN),y
        cmp DATASTM
        beq @line
        bcc @line
        ldy DATASTM
        lda (DATALN),y
        sta DATASTM
        iny
        lda (DATALN),y
        cmp #1
        bne @stmt
        iny
        sty DATAOFF
        rts
@line:  ldy #2
        lda (DATALN),y
        clc
        adc DATALN
        sta DATALN
        bcc :+
        inc DATALN+1
:       lda #3
        sta DATASTM
        bne @stmt
@out:   jmp ERR6

; ---------------------------------------------------------------- input and output statements
; The file name at STINDEX into FNBUF with an EOL.
FILESPEC:
        jsr EVAL
        ldy #0
:       cpy STRLEN
        beq :+
        cpy #62
        beq :+
        lda (STRADR),y
        sta FNBUF,y
        iny
        bne :-
:       lda #EOL
        sta FNBUF,y
        rts

; CIO command A on channel X with FNBUF as the buffer; error on a bad status.
CIOFN:  pha
        lda #<FNBUF
        sta ICBAL,x
        lda #>FNBUF
        sta ICBAH,x
        pla
        jmp CIOCHK

; Opens #7 in mode A on the file name at STINDEX.
OPENF7: pha
        jsr FILESPEC
        pla
        sta TMP1
        jmp OPEN7FN

; Opens #7 for writing (OPEN7W) or reading (OPEN7R) with the EOL-terminated name at A/Y.
OPEN7FN:
        lda #0
        sta TMP2
        ldx #$70
        bne OPENFN
OPEN7W: ldx #8
        .byte $2C
OPEN7R: ldx #4
        stx TMP1
        ldx #0
        stx TMP2
        ldx #$70
; Opens channel X (aux1 TMP1, aux2 TMP2) on the EOL-terminated name at A/Y (OPENFN: the name in
; FNBUF), closing it first.
OPENNAME:
        sta PTR1
        sty PTR1+1
        ldy #0
:       lda (PTR1),y
        sta FNBUF,y
        iny
        cmp #EOL
        bne :-
OPENFN: stx TMP3
        jsr CLOSEX
        ldx TMP3
        lda TMP1
        sta ICAX1,x
        lda TMP2
        sta ICAX2,x
        lda #3
        jmp CIOFN

.if FULL
XOPEN:  lda #3
        jsr GETARGS
        inc STINDEX
        jsr FILESPEC
        ldx #0
        jsr ARGCHAN
        lda ARGV+2
        sta ICAX1,x
        lda ARGV+4
        sta ICAX2,x
        lda #3
        jmp CIOFN

XCLOSE: jsr EVCHAN
        lda #$0C
        jmp CIOCHK

XXIO:   lda #4
        jsr GETARGS
        inc STINDEX
        jsr FILESPEC
        ldx #2
        jsr ARGCHAN
        lda ARGV+4
        sta ICAX1,x
        lda ARGV+6
        sta ICAX2,x
        lda ARGV
        jmp CIOFN

XSTATUS:
        jsr CHANVAR
        lda #$0D
        sta ICCOM,x
        jsr CIOV
        tya
        jmp STOREA

; NOTE and POINT: the position in AUX3/AUX4 (the sector) and AUX5 (the byte in it).
ICAX3   = ICAX2+1
ICAX4   = ICAX2+2
ICAX5   = ICAX2+3

XNOTE:  jsr CHANVAR
        lda #$26
        jsr CIOCHK
        lda ICAX5,x
        pha
        lda ICAX3,x
        sta FR0
        lda ICAX4,x
        sta FR0+1
        jsr IFPW
        jsr STORENUM
        inc STINDEX
        jsr NUMLV
        pla
        jmp STOREA

XPOINT: lda #3
        jsr GETARGS
        jsr ARGCHAN0
        lda ARGV+2
        sta ICAX3,x
        lda ARGV+3
        sta ICAX4,x
        lda ARGV+4
        sta ICAX5,x
        lda #$25
        jmp CIOCHK

; '#ch,' and a numeric variable: X = the channel, LVPTR = the variable.
CHANVAR:
        lda #1
        jsr GETARGS
        inc STINDEX
        jsr NUMLV
        jmp ARGCHAN0

XGET:   jsr CHANVAR
GETSTORE:
        jsr GET1
STOREA: jsr IFPA
        jmp STORENUM

XPUT:   lda #2
        jsr GETARGS
        jsr ARGCHAN0
        lda ARGV+2
        jmp PUT1

; One byte from channel X into A, and A out to channel X.
GET1:   lda #7
        jsr ONEBYTE
        lda CHRBUF
        rts
PUT1:   sta CHRBUF
        lda #$0B
ONEBYTE:
        pha
        lda #<CHRBUF
        sta ICBAL,x
        lda #0
        sta ICBAH,x
        sta ICBLH,x
        lda #1
        sta ICBLL,x
        pla
        jmp CIOCHK

XGRAPH: jsr EVBYTE
        pha
        and #$0F
        sta TMP2
        pla
        and #$30
        eor #$10
        ora #$0C
        sta TMP1
        ldx #$60
        lda #<SNAME
        ldy #>SNAME
        jmp OPENNAME

XPOSIT: lda #2
        jsr GETARGS
        lda ARGV
        sta COLCRS
        lda ARGV+1
        sta COLCRS+1
        lda ARGV+2
        sta ROWCRS
        rts

XPLOT:  jsr XPOSIT
        ldx #$60
        lda COLOR
        jmp PUT1

XDRAWTO:
        jsr XPOSIT
        lda COLOR
        sta ATACHR
        ldx #$60
        lda #$11
        jmp CIOFN

XLOCATE:
        jsr XPOSIT
        inc STINDEX
        jsr NUMLV
        ldx #$60
        jmp GETSTORE

.else
XOPEN = XMISSING
XCLOSE = XMISSING
XXIO = XMISSING
XSTATUS = XMISSING
XNOTE = XMISSING
XPOINT = XMISSING
XGET = XMISSING
XPUT = XMISSING
XGRAPH = XMISSING
XPOSIT = XMISSING
XPLOT = XMISSING
XDRAWTO = XMISSING
XLOCATE = XMISSING
.endif
SNAME:  .byte "S:", EOL
.if CASSOPS
CNAME:  .byte "C:", EOL
.endif
PNAME:  .byte "P:", EOL

; ---------------------------------------------------------------- programs in files
.if FULL
XSAVE:  lda #8
        jsr OPENF7
SAVE7:  ldx #0                  ; the pointers, less LOMEM
:       lda LOMEM,x
        sec
        sbc LOMEM
        sta LBUFF,x
        lda LOMEM+1,x
        sbc LOMEM+1
        sta LBUFF+1,x
        inx
        inx
        cpx #14
        bcc :-
        lda #$0B
        jsr HEAD7
        jsr PROGLEN
        lda VNTP
        ldy VNTP+1
        jsr BLOCK7
        bmi IOFAIL
        jmp CLOSE7

; CIO command A on #7 for the 14 bytes of a program file's header in LBUFF.
HEAD7:  sta TMP3
        lda #0
        sta TMP2
        lda #<LBUFF
        ldy #>LBUFF
        ldx #14
        jsr BLOCK7
        bmi IOFAIL
        rts

; X/TMP2 = STARP - VNTP, the bytes a program file holds after its header.
PROGLEN:
        lda STARP
        sec
        sbc VNTP
        tax
        lda STARP+1
        sbc VNTP+1
        sta TMP2
        rts

IOFAIL: tya
        pha
        jsr CLOSE7
        pla
        jmp ERROR

.if CASSOPS
XCSAVE: lda #<CNAME
        ldy #>CNAME
        jsr OPEN7W
        jmp SAVE7

.else
XCSAVE = XMISSING
.endif
; CIO command TMP3 on #7 with the buffer A/Y, X bytes (TMP2 high).
BLOCK7: sta ICBAL+$70
        sty ICBAH+$70
        stx ICBLL+$70
        lda TMP2
        sta ICBLH+$70
        ldx #$70
        lda TMP3
        sta ICCOM,x
        jmp CIOV

XLOAD:  jsr LOADFILE
        jmp READY

.if CASSOPS
XCLOAD: lda #<CNAME
        ldy #>CNAME
        jsr OPEN7R
        jsr LOAD7
        jmp READY

.else
XCLOAD = XMISSING
.endif
LOADFILE:
        lda #4
        jsr OPENF7
LOAD7:  lda #7
        jsr HEAD7
        lda LBUFF               ; a program file starts with a zero word
        ora LBUFF+1
        bne @bad
        ldx #2                  ; and its pointers never go down
:       lda LBUFF+2,x
        cmp LBUFF,x
        lda LBUFF+3,x
        sbc LBUFF+1,x
        bcc @bad
        inx
        inx
        cpx #12
        bcc :-
        ldx #2
:       lda LBUFF,x
        clc
        adc LOMEM
        sta LOMEM,x
        lda LBUFF+1,x
        adc LOMEM+1
        sta LOMEM+1,x
        bcs @long
        inx
        inx
        cpx #14
        bcc :-
        lda STARP               ; it must fit below MEMTOP
        cmp MEMTOP
        lda STARP+1
        sbc MEMTOP+1
        bcs @long
        jsr PROGLEN
        lda VNTP
        ldy VNTP+1
        jsr BLOCK7
        bmi @cut
        jsr CLOSE7
        jmp CLRALL
@long:  ldy #19
@cut:   tya                     ; half a program is none
        pha
        jsr INITMEM
        pla
        .byte $2C
@bad:   lda #21
        pha
        jsr CLOSE7
        pla
        jmp ERROR

XENTER: lda #4
        jsr OPENF7
        lda #$70
        sta INIOCB
        jmp GETLINE

.else
XSAVE = XMISSING
XCSAVE = XMISSING
XLOAD = XMISSING
XCLOAD = XMISSING
LOADFILE = XMISSING
XENTER = XMISSING
.endif
; ---------------------------------------------------------------- LIST
LPTR    = PTR1                  ; the line being listed
LY      = LVMAX                 ; its next byte
LSOFF   = LVMAX+1               ; end of its statement

XLIST:  lda #0
        sta IOCBX
        jsr PEEKTOK
        cmp #$0F                ; to a device first
        bne @range
        lda #8
        jsr OPENF7
        lda #$70
        sta IOCBX
        jsr SKIPSEP
@range: lda #0
        sta INT1
        sta INT1+1
        lda #$FF
        sta INT2
        lda #$7F
        sta INT2+1
        jsr ATEND
        beq @go
        jsr EVLINE
        sta INT2
        lda INT1+1
        sta INT2+1
        jsr COMMA
        bcc @go
        jsr EVLN0
        sta INT2+1
        lda FR0
        sta INT2
@go:    jsr FINDLINE
@line:  jsr ISPROG
        bcs @done
        ldy #0
        lda INT2
        cmp (LPTR),y
        iny
        lda INT2+1
        sbc (LPTR),y
        bcc @done
        lda BRKKEY
        beq @done
        jsr LISTLINE
        ldy #2
        lda (LPTR),y
        clc
        adc LPTR
        sta LPTR
        bcc @line
        inc LPTR+1
        bcs @line
@done:  lda IOCBX
        beq :+
        jsr CLOSE7
:       lda #0
        sta IOCBX
        rts

; One line as text, the EOL after it.
LISTLINE:
        ldy #0
        lda (LPTR),y
        sta FR0
        iny
        lda (LPTR),y
        sta FR0+1
        jsr PUTINT
        lda #' '
        jsr PUTC
        lda #3
        sta LY
@stmt:  ldy LY
        lda (LPTR),y
        sta LSOFF
        iny
        lda (LPTR),y
        iny
        sty LY
        cmp #$36
        beq @ops
        cmp #$37
        bcs @raw
        pha
        ldx #<STMNAMES
        ldy #>STMNAMES
        jsr PUTNAME
        pla
        cmp #2
        bcs @blank
        lda #' '
        jsr PUTC
@raw:   ldy LY
        lda (LPTR),y
        cmp #EOL
        bne @far4016
        jmp @end
@far4016:
        jsr PUTC
        inc LY
        bne @raw
@blank: ldy LY
        cpy LSOFF
        bcs @ops
        lda (LPTR),y
        cmp #$14
        beq @ops
        cmp #$16
        beq @ops
        lda #' '
        jsr PUTC
@ops:   ldy LY
        cpy LSOFF
        bcs @next
        lda (LPTR),y
        iny
        sty LY
        tax
        bmi @var
        cmp #$0E
        beq @num
        cmp #$0F
        beq @str
        cmp #$16
        beq @ops
        cmp #$38                ; an array's '(' is part of its name
        beq @ops
        cmp #$39
        beq @ops
        sec
        sbc #$12
        ldx #<OPNAMES
        ldy #>OPNAMES
        jsr PUTNAME
        jmp @ops
@var:   and #$7F
        ldx VNTP
        ldy VNTP+1
        jsr PUTNAME
        jmp @ops
@num:   ldx #0
:       lda (LPTR),y
        sta FR0,x
        iny
        inx
        cpx #6
        bcc :-
        sty LY
        jsr PUTNUM
        jmp @ops
@str:   lda #'"'
        jsr PUTC
        ldy LY
        lda (LPTR),y
        sta TMP3
        inc LY
:       lda TMP3
        beq :+
        ldy LY
        lda (LPTR),y
        jsr PUTC
        inc LY
        dec TMP3
        jmp :-
:       lda #'"'
        jsr PUTC
        jmp @ops
@next:  lda LSOFF
        sta LY
        ldy #2
        cmp (LPTR),y
        bcs @end
        jmp @stmt
@end:   jmp PUTEOL

; Name number A of the table at X/Y (names end with bit 7), without bit 7.
PUTNAME:
        stx PTR3
        sty PTR3+1
        tax
        beq @put
:       jsr SKIPNAME
        dex
        bne :-
@put:   ldy #0
:       lda (PTR3),y
        pha
        and #$7F
        sty TMP1
        jsr PUTC
        ldy TMP1
        iny
        pla
        bpl :-
        rts

; ---------------------------------------------------------------- functions
FUNCTION:
        sec
        sbc #$3D
        tax
        lda FNH,x
        pha
        lda FNL,x
        pha
        inc STINDEX             ; its '('
        cpx #2
        beq :+                  ; USR reads its own arguments
        jsr EVAL
        inc STINDEX             ; ')'
:       rts

FNL:
        .byte <(FSTR-1), <(FCHR-1), <(FUSR-1), <(FASC2-1), <(FVAL-1), <(FLEN-1)
        .byte <(FADR-1), <(FATN-1), <(FCOS-1), <(FPEEK-1), <(FSIN-1), <(FRND-1)
        .byte <(FFRE-1), <(FEXP-1), <(FLOG-1), <(FCLOG-1), <(FSQR-1), <(FSGN-1)
        .byte <(FABS-1), <(FINT-1), <(FPADDLE-1), <(FSTICK-1), <(FPTRIG-1), <(FSTRIG-1)
FNH:
        .byte >(FSTR-1), >(FCHR-1), >(FUSR-1), >(FASC2-1), >(FVAL-1), >(FLEN-1)
        .byte >(FADR-1), >(FATN-1), >(FCOS-1), >(FPEEK-1), >(FSIN-1), >(FRND-1)
        .byte >(FFRE-1), >(FEXP-1), >(FLOG-1), >(FCLOG-1), >(FSQR-1), >(FSGN-1)
        .byte >(FABS-1), >(FINT-1), >(FPADDLE-1), >(FSTICK-1), >(FPTRIG-1), >(FSTRIG-1)

FSTR:   jsr FASC
        ldy #0
:       lda (INBUFF),y
        bmi :+
        iny
        bne :-
:       and #$7F
        sta (INBUFF),y
        iny
        sty STRLEN
        lda #0
        sta STRLEN+1
        lda INBUFF
        sta STRADR
        lda INBUFF+1
        sta STRADR+1
STRRES: lda #$80
        sta ETYPE
        jmp STRREL

FCHR:   jsr FPI16
        lda FR0
        sta CHRSTR
        lda #<CHRSTR
        sta STRADR
        lda #>CHRSTR
        sta STRADR+1
        lda #1
        sta STRLEN
        lda #0
        sta STRLEN+1
        beq STRRES

FUSR:   jsr EVINT               ; the address, then the arguments on the value stack
        jsr PUSHFR0
        lda #0
        sta USRCNT
:       jsr COMMA
        bcc :+
        jsr EVINT
        jsr PUSHFR0
        inc USRCNT
        bne :-
:       inc STINDEX             ; ')'
        lda #>(@back-1)
        pha
        lda #<(@back-1)
        pha
        lda USRCNT              ; the last argument goes on first: the routine pulls the first
        sta USRN
        beq :++
:       jsr POPFR0
        lda FR0
        pha
        lda FR0+1
        pha
        dec USRN
        bne :-
:       jsr POPFR0
        lda USRCNT
        pha
        jmp (FR0)
@back:  jmp IFPW

FASC2:  ldy #0
        lda (STRADR),y
        jmp IFPA

FVAL:   ldy #0
:       cpy STRLEN
        beq :+
        cpy #100
        beq :+
        lda (STRADR),y
        sta LBUFF,y
        iny
        bne :-
:       lda #EOL
        sta LBUFF,y
        jsr SETLBUF
        lda #0
        sta CIX
        sta ETYPE
        jsr AFP
        bcc :+
        jmp ERR18
:       rts

FLEN:   lda STRLEN
        sta FR0
        lda STRLEN+1
        sta FR0+1
        jmp IFPW

FADR:   lda STRADR
        sta FR0
        lda STRADR+1
        sta FR0+1
        jmp IFPW

FPEEK:  jsr FPI16
        ldy #0
        lda (FR0),y
        jmp IFPA

FFRE:   lda MEMTOP
        sec
        sbc BMEMTOP
        sta FR0
        lda MEMTOP+1
        sbc BMEMTOP+1
        sta FR0+1
        jmp IFPW


FLOG:   jsr LOGARG
        jsr LOG
        bcs FVALERR
        rts

FCLOG:  jsr LOGARG
        jsr LOG10
        bcs FVALERR
        rts

LOGARG: lda FR0+1
        beq FVALERR
        lda FR0
        bmi FVALERR
        rts
FVALERR:
        jmp VALERR

FSGN:   lda FR0+1
        beq :+
        lda FR0
        pha
        jsr LD0ONE
        pla
        and #$80
        ora FR0
        sta FR0
:       rts

FABS:   lda FR0
        and #$7F
        sta FR0
        rts

; INT: down to the next whole number.
FINT:   lda FR0
        pha                     ; the sign
        and #$7F
        sec
        sbc #$40
        ldx #1                  ; below 1 in size, every digit is a fraction
        bcc :+
        cmp #4
        bcs @keep               ; no fraction digits
        adc #2
        tax
:       lda #0
        sta TMP1
:       lda FR0,x
        ora TMP1
        sta TMP1
        lda #0
        sta FR0,x
        inx
        cpx #6
        bcc :-
        lda FR0+1
        bne :+
        sta FR0                 ; nothing left: a clean 0
:       pla
        bpl @rts
        lda TMP1
        beq @rts
        jsr LD1ONE              ; a negative number with a fraction goes one further down
        jmp FSUB
@keep:  pla
@rts:   rts

; RND: five random BCD pairs below 1; a random byte that is no BCD pair is drawn again.
FRND:   lda #$3F
        sta FR0
        ldx #1
@pair:  lda RANDOM
        cmp #$A0
        bcs @pair
        sta TMP1
        and #$0F
        cmp #10
        bcs @pair
        lda TMP1
        sta FR0,x
        inx
        cpx #6
        bcc @pair
        lda FR0+1               ; no leading zero pair: draw again
        beq FRND
        rts

FPADDLE:
        ldx #7
        ldy #<PADDL0
        bne FCTRL
FSTICK: ldx #3
        ldy #<STICK0
        bne FCTRL
FPTRIG: ldx #7
        ldy #<PTRIG0
        bne FCTRL
FSTRIG: ldx #3
        ldy #<STRIG0
; Controller shadow number FR0 (masked by X) from page 2 offset Y.
FCTRL:  stx TMP1
        sty TMP2
        jsr FPI16
        lda FR0
        and TMP1
        clc
        adc TMP2
        tax
        lda $0200,x
        jmp IFPA

; ---------------------------------------------------------------- SIN, COS, ATN, SQR
; FR0 in quarter turns (radians or degrees as DEG/RAD say).
.if SINCOS
QUARTERS:
        ldx #<HALFPI
        ldy #>HALFPI
        lda DEGFLG
        beq :+
        ldx #<NINETY
        ldy #>NINETY
:       jsr FLD1R
        jsr FDIV
        bcs MATHERR
        rts
MATHERR:
        jmp FPERR

FEXP:   jsr EXP
        bcs MATHERR
        rts

FCOS:   jsr FABS
        jsr QUARTERS
        jsr ADDONE
        jmp SINQ

FSIN:   jsr QUARTERS
; sin of FR0 quarter turns: the whole quarters pick the part of the wave, the rest goes into the series.
SINQ:   lda FR0
        pha                     ; the sign
        jsr FABS
        jsr PUSHFR0
        jsr FINT
        jsr PUSHFR0
        jsr FPI16
        lda FR0
        and #3
        sta TMP3
        jsr POPFR1
        jsr POPFR0
        jsr FSUB
        lda TMP3
        lsr
        bcc :+
        jsr FMOVE               ; the falling half of the quarter: 1 - f
        jsr LD0ONE
        jsr FSUB
:       jsr PUSHFR0
        jsr FMOVE
        jsr FMUL
        lda #SINN
        ldx #<SINCO
        ldy #>SINCO
        jsr PLYEVL
        jsr POPFR1
        jsr FMUL
        lda TMP3
        and #2
        beq :+
        jsr NEGATE
:       pla
        bpl :+
        jsr NEGATE
:       rts

RECIP:  jsr FMOVE
        jsr LD0ONE
        jmp FDIV
ADDONE: jsr LD1ONE
        jmp FADD
LD1ONE: ldx #<FPONE
        ldy #>FPONE
        jmp FLD1R

; SQR by Newton's steps from a guess with half the exponent.
.else
FCOS = XMISSING
FSIN = XMISSING
.endif
; ATN: from 1 on it is pi/2 - atn(1/x); from about tan(pi/8) on, pi/4 + atn((x-1)/(x+1)). That
; leaves a tangent within 0.42, where seven terms of a fitted series keep every digit.
FATN:   lda FR0
        pha                     ; the sign
        jsr FABS
        cmp #$40
        php
        bcc :+
        jsr RECIP
:       lda FR0
        cmp #$3F
        bcc @near               ; below 0.01
        bne @near               ; 1 itself (nothing above it is left)
        lda FR0+1
        cmp #$41                ; 0.41 and up
@near:  php
        bcc :+
        jsr PUSHFR0
        jsr ADDONE
        jsr POPFR1
        jsr PUSHFR0             ; x + 1
        jsr SWAP
        jsr LD1ONE
        jsr FSUB                ; x - 1
        jsr POPFR1
        jsr FDIV
:       jsr PUSHFR0
        jsr FMOVE
        jsr FMUL
        lda #ATNN
        ldx #<ATNCO
        ldy #>ATNCO
        jsr PLYEVL
        jsr POPFR1
        jsr FMUL
        lda #0                  ; the quarter turns to add: the shift's one,
        plp
        rol
        plp
        bcc :+
        eor #$FF                ; or from 1 on, 2 less that, the series taken away
        adc #2
        pha
        jsr NEGATE
        pla
:       sta TMP1
        ldx #<PI4
        lda DEGFLG
        beq :+
        ldx #<RADDEG            ; in degrees the quarter turns add 45 each
        ldy #>RADDEG
        jsr FLD1R
        jsr FMUL
        ldx #<FORTY5
:       stx TMP2
:       dec TMP1                ; pi/4 at a time keeps the last digits that pi/2 would lose
        bmi :+
        ldx TMP2
        ldy #>PI4
        jsr FLD1R
        jsr FADD
        jmp :-
:       pla
        bpl :+
        jsr NEGATE
:       rts

FSQR:   lda FR0+1
        beq @rts
        lda FR0
        bmi @neg
        jsr PUSHFR0
        lda FR0
        sec
        sbc #$40
        cmp #$80
        ror
        clc
        adc #$40
        sta FR0
        lda #10
        sta TMP3
@step:  jsr FMOVE               ; x / guess
        jsr POPFR0
        jsr PUSHFR0
        jsr PUSHFR1
        jsr FDIV
        jsr POPFR1
        jsr FADD
        ldx #<FPHALF
        ldy #>FPHALF
        jsr FLD1R
        jsr FMUL
        dec TMP3
        bne @step
        jsr POPFR1
@rts:   rts
@neg:   jmp VALERR

.if SINCOS
SINCO:
        .byte $BD, $03, $43, $18, $29, $33
        .byte $3E, $01, $60, $25, $46, $91
        .byte $BE, $46, $81, $65, $77, $96
        .byte $3F, $07, $96, $92, $60, $37
        .byte $BF, $64, $59, $64, $09, $56
HALFPI: .byte $40, $01, $57, $07, $96, $33 ; pi/2, the last term
SINN = 6
NINETY:	.byte $40, $90, $00, $00, $00, $00 ; 90
.endif
; atn(x) / x in x*x for x up to 0.42, highest power first
ATNCO:
        .byte $3F, $04, $65, $22, $35, $63
        .byte $BF, $08, $43, $00, $38, $07
        .byte $3F, $11, $03, $58, $81, $09
        .byte $BF, $14, $28, $12, $19, $20
        .byte $3F, $19, $99, $98, $70, $67
        .byte $BF, $33, $33, $33, $31, $93
FPONE:  .byte $40, $01, 0, 0, 0, 0      ; 1, the last term
ATNN = 7
PI4:    .byte $3F, $78, $53, $98, $16, $34 ; 0.785398163397448
FORTY5: .byte $40, $45, $00, $00, $00, $00
        .assert >PI4 = >FORTY5, error, "the quarter turns share a page"
RADDEG: .byte $40, $57, $29, $57, $79, $51 ; 57.2957795130823
FPHALF:	.byte $3F, $50, $00, $00, $00, $00 ; 0.5

; ---------------------------------------------------------------- tables
; Statement keywords in token order; the last character has bit 7 set.
STMNAMES:
        .byte "RE", $80 | 'M'
        .byte "DAT", $80 | 'A'
        .byte "INPU", $80 | 'T'
        .byte "COLO", $80 | 'R'
        .byte "LIS", $80 | 'T'
        .byte "ENTE", $80 | 'R'
        .byte "LE", $80 | 'T'
        .byte "I", $80 | 'F'
        .byte "FO", $80 | 'R'
        .byte "NEX", $80 | 'T'
        .byte "GOT", $80 | 'O'
        .byte "GO T", $80 | 'O'
        .byte "GOSU", $80 | 'B'
        .byte "TRA", $80 | 'P'
        .byte "BY", $80 | 'E'
        .byte "CON", $80 | 'T'
        .byte "CO", $80 | 'M'
        .byte "CLOS", $80 | 'E'
        .byte "CL", $80 | 'R'
        .byte "DE", $80 | 'G'
        .byte "DI", $80 | 'M'
        .byte "EN", $80 | 'D'
        .byte "NE", $80 | 'W'
        .byte "OPE", $80 | 'N'
        .byte "LOA", $80 | 'D'
        .byte "SAV", $80 | 'E'
        .byte "STATU", $80 | 'S'
        .byte "NOT", $80 | 'E'
        .byte "POIN", $80 | 'T'
        .byte "XI", $80 | 'O'
        .byte "O", $80 | 'N'
        .byte "POK", $80 | 'E'
        .byte "PRIN", $80 | 'T'
        .byte "RA", $80 | 'D'
        .byte "REA", $80 | 'D'
        .byte "RESTOR", $80 | 'E'
        .byte "RETUR", $80 | 'N'
        .byte "RU", $80 | 'N'
        .byte "STO", $80 | 'P'
        .byte "PO", $80 | 'P'
        .byte $80 | '?'
        .byte "GE", $80 | 'T'
        .byte "PU", $80 | 'T'
        .byte "GRAPHIC", $80 | 'S'
        .byte "PLO", $80 | 'T'
        .byte "POSITIO", $80 | 'N'
        .byte "DO", $80 | 'S'
        .byte "DRAWT", $80 | 'O'
        .byte "SETCOLO", $80 | 'R'
        .byte "LOCAT", $80 | 'E'
        .byte "SOUN", $80 | 'D'
        .byte "LPRIN", $80 | 'T'
        .byte "CSAV", $80 | 'E'
        .byte "CLOA", $80 | 'D'
; The syntax of each statement token, $00-$36, two to a byte (the even token low): 0 list of items, 1 nothing, 2 text, 3 assignment,
; 4 IF, 5 FOR, 6 ON, 7 DIM.
SYNCLASS:
        .byte $22, $00, $00, $43, $05, $00, $00, $11, $07, $11, $17, $01, $00, $00, $00, $06
        .byte $10, $00, $01, $11, $00, $00, $00, $01, $00, $00, $11, $03
; Operator and function names from token $12, as LIST prints them.
OPNAMES:
        .byte $80 | ','
        .byte $80 | '$'
        .byte $80 | ':'
        .byte $80 | ';'
        .byte $80 | '!'
        .byte " GOTO", $80 | ' '
        .byte " GOSUB", $80 | ' '
        .byte " TO", $80 | ' '
        .byte " STEP", $80 | ' '
        .byte " THEN", $80 | ' '
        .byte $80 | '#'
OPNUM:
        .byte "<", $80 | '='
        .byte "<", $80 | '>'
        .byte ">", $80 | '='
        .byte $80 | '<'
        .byte $80 | '>'
        .byte $80 | '='
        .byte $80 | '^'
        .byte $80 | '*'
        .byte $80 | '+'
        .byte $80 | '-'
        .byte $80 | '/'
        .byte "NOT", $80 | ' '
        .byte " OR", $80 | ' '
        .byte " AND", $80 | ' '
        .byte $80 | '('
        .byte $80 | ')'
        .byte $80 | '='
        .byte $80 | '='
        .byte "<", $80 | '='
        .byte "<", $80 | '>'
        .byte ">", $80 | '='
        .byte $80 | '<'
        .byte $80 | '>'
        .byte $80 | '='
        .byte $80 | '+'
        .byte $80 | '-'
        .byte $80 | '('
        .byte $80 | '('
        .byte $80 | '('
        .byte $80 | '('
        .byte $80 | '('
        .byte $80 | ','
FNNAMES:
        .byte "STR", $80 | '$'
        .byte "CHR", $80 | '$'
        .byte "US", $80 | 'R'
        .byte "AS", $80 | 'C'
        .byte "VA", $80 | 'L'
        .byte "LE", $80 | 'N'
        .byte "AD", $80 | 'R'
        .byte "AT", $80 | 'N'
        .byte "CO", $80 | 'S'
        .byte "PEE", $80 | 'K'
        .byte "SI", $80 | 'N'
        .byte "RN", $80 | 'D'
        .byte "FR", $80 | 'E'
        .byte "EX", $80 | 'P'
        .byte "LO", $80 | 'G'
        .byte "CLO", $80 | 'G'
        .byte "SQ", $80 | 'R'
        .byte "SG", $80 | 'N'
        .byte "AB", $80 | 'S'
        .byte "IN", $80 | 'T'
        .byte "PADDL", $80 | 'E'
        .byte "STIC", $80 | 'K'
        .byte "PTRI", $80 | 'G'
        .byte "STRI", $80 | 'G'
; Words inside statements.
WORDS:
WTO = * - WORDS
        .byte "T", $80 | 'O'
WSTEP = * - WORDS
        .byte "STE", $80 | 'P'
WTHEN = * - WORDS
        .byte "THE", $80 | 'N'
WGOSUB = * - WORDS
        .byte "GOSU", $80 | 'B'
WGOTO = * - WORDS
        .byte "GOT", $80 | 'O'
WAND = * - WORDS
        .byte "AN", $80 | 'D'
WOR = * - WORDS
        .byte "O", $80 | 'R'
WNOT = * - WORDS
        .byte "NO", $80 | 'T'

ENDCODE:
        .assert ENDCODE <= $BFFA, error, "BASIC is too big"
        .res $BFFA - *, $FF
        .word START             ; start address
        .byte 0                 ; a cartridge is present
        .byte $05               ; boot the disk first, then start
        .word INIT
