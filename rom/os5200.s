; Vantrel 5200 BIOS: start-up, the RAM vectors and shadows, the VBI, the keypad and the title screen.

; Chips as the 5200 CPU sees them
COLPM0  = $C012
COLPF0  = $C016
PRIOR   = $C01B
HITCLR  = $C01E
CONSOL  = $C01F
DMACTL  = $D400
CHACTL  = $D401
DLISTL  = $D402
DLISTH  = $D403
CHBASE  = $D409
NMIEN   = $D40E
NMIST   = $D40F
NMIRES  = $D40F
POT0    = $E800
KBCODE  = $E809
POTGO   = $E80B
IRQEN   = $E80E
IRQST   = $E80E
SKCTL   = $E80F

; BIOS RAM
POKMSK  = $00
RTCLOK  = $01           ; $01 high, $02 low
CRITIC  = $03
ATRACT  = $04
SDLSTL  = $05
SDLSTH  = $06
SDMCTL  = $07
PCOLR0  = $08
COLOR0  = $0C
PADDL0  = $11
VIMIRQ  = $0200
VVBLKI  = $0202
VVBLKD  = $0204
VDSLST  = $0206
VKYBDI  = $0208
VKYBDF  = $020A
VTRIGR  = $020C
VBRKOP  = $020E
VSERIN  = $0210
VSEROR  = $0212
VSEROC  = $0214
VTIMR1  = $0216
VTIMR2  = $0218
VTIMR4  = $021A

; Cartridge header
TITLE   = $BFE8
YEAR    = $BFFC
DIAG    = $BFFD
START   = $BFFE

; Title screen in RAM, given up to the cartridge when it starts
TDLIST  = $0400
YEARLN  = $0420

.macro PADTO addr
        .if * > addr
                .error "code runs into a fixed address"
        .endif
        .res addr - *, $FF
.endmacro

        .segment "ROM"
        .org $F800
        .include "font.inc"

; $FC00: the IRQ vector's target, then the dispatcher cartridges name in VIMIRQ.
IRQ:    jmp (VIMIRQ)
        PADTO $FC03
SYSIRQ: jmp IRQDSP


; A pending, enabled IRQ source: acknowledge it and enter its vector with A pushed.
.macro IRQCASE mask, vector
        lda POKMSK
        and #mask
        beq :+
        bit IRQST
        bne :+
        eor #$FF
        and POKMSK
        sta IRQEN
        lda POKMSK
        sta IRQEN
        jmp (vector)
:
.endmacro

VBIBODY:
        inc RTCLOK+1
        bne :+
        inc RTCLOK
        inc ATRACT
        bpl :+
        lda #$FE
        sta ATRACT
:       ; attract mode darkens and shifts the colours
        ldy #$FE
        lda #0
        bit ATRACT
        bpl :+
        ldy #$F6
        lda RTCLOK
:       pha
        tya
        pha
        lda CRITIC
        bne @skip
        lda SDLSTL
        sta DLISTL
        lda SDLSTH
        sta DLISTH
        lda SDMCTL
        sta DMACTL
        tsx
        ldy #8
:       lda PCOLR0,y
        eor $0102,x
        and $0101,x
        sta COLPM0,y
        dey
        bpl :-
        ldx #7
:       lda POT0,x
        sta PADDL0,x
        dex
        bpl :-
        sta POTGO
@skip:  pla
        pla
        jmp (VVBLKD)


; The title screen for about two seconds: our line, the cartridge's title, the year.
SHOWTITLE:
        ldx #DLEND-DLTAB-1
:       lda DLTAB,x
        sta TDLIST,x
        dex
        bpl :-
        ldx #19
        lda #0
:       sta YEARLN,x
        dex
        bpl :-
        lda #$51                ; "19"
        sta YEARLN+8
        lda #$59
        sta YEARLN+9
        lda YEAR
        sta YEARLN+10
        lda YEAR+1
        sta YEARLN+11
        lda #<TDLIST
        sta SDLSTL
        lda #>TDLIST
        sta SDLSTH
        lda #$22
        sta SDMCTL
        ; about two seconds
        ldx #120
:       lda RTCLOK+1
:       cmp RTCLOK+1
        beq :-
        dex
        bne :--
        rts

        PADTO $FCB2
; The VBI's exit, and the keypad's: Y, X and A were pushed.
XITVBL: pla
        tay
        pla
        tax
        pla
        rti
; The immediate VBI, entered with A, X and Y pushed; it goes on through VVBLKD.
SYSVBL: jmp VBIBODY

VECTAB: .word SYSIRQ, SYSVBL, XITVBL, OSDLI
        .word SYSKBD, XITVBL, PLARTI, PLARTI
        .word PLARTI, PLARTI, PLARTI, PLARTI, PLARTI, PLARTI
VECEND:

NMI:    bit NMIST
        bpl :+
        jmp (VDSLST)
:       pha
        txa
        pha
        tya
        pha
        lda NMIST
        sta NMIRES
        and #$20
        beq :+
        jmp RESET               ; the RESET key starts over
:       jmp (VVBLKI)

        PADTO $FD02
; The keypad interrupt, entered with A pushed: X and Y are pushed too, and VKYBDF gets the key number
; (0-15) in A; it leaves through XITVBL.
SYSKBD: txa
        pha
        tya
        pha
        lda #0
        sta ATRACT              ; a key ends attract mode
        lda KBCODE
        lsr
        and #$0F
        jmp (VKYBDF)

IRQDSP: pha
        txa
        tsx
        pha
        lda $0102,x
        and #$10
        beq :+
        pla
        tax
        jmp (VBRKOP)
:       pla
        tax
        IRQCASE $80, VTRIGR
        IRQCASE $40, VKYBDI
        IRQCASE $20, VSERIN
        IRQCASE $10, VSEROR
        IRQCASE $08, VSEROC
        IRQCASE $01, VTIMR1
        IRQCASE $02, VTIMR2
        IRQCASE $04, VTIMR4
PLARTI: pla
        rti


RESET:  sei
        cld
        ldx #$FF
        txs
        lda #0
        sta NMIEN
        sta IRQEN
        sta DMACTL
        ldx #$1F
:       sta $C000,x
        dex
        bpl :-
        ldx #8
:       sta POT0,x
        dex
        bpl :-
        ; clear all 16 KB of RAM
        tay
        sta $00
        ldx #$40
        lda #0
        sta $01
:       sta ($00),y
        iny
        bne :-
        inc $01
        dex
        bne :-
        stx $01
        ; vectors and shadows
        ldx #VECEND-VECTAB-1
:       lda VECTAB,x
        sta VIMIRQ,x
        dex
        bpl :-
        ldx #4
:       lda COLINI,x
        sta COLOR0,x
        dex
        bpl :-
        lda #$F8
        sta CHBASE
        lda #2
        sta CHACTL
        sta SKCTL               ; keypad scanning
        lda #4
        sta CONSOL              ; pots on, first controller
        lda #$C0
        sta POKMSK
        sta IRQEN
        lda #$40
        sta NMIEN
        cli
        lda DIAG
        cmp #$FF
        beq :+                  ; a diagnostic cartridge skips the title
        jsr SHOWTITLE
:       jmp (START)


        PADTO $FE92
; The empty slot's start address: keep showing the title screen.
NOCART: jmp NOCART

        PADTO $FEA1
; The DLI a cartridge installs until it has its own.
OSDLI:  rti

DLTAB:  .byte $70, $70, $70, $70, $70, $70
        .byte $46
        .word OURLINE
        .byte $70, $70, $70
        .byte $47
        .word TITLE
        .byte $70, $70
        .byte $46
        .word YEARLN
        .byte $41
        .word TDLIST
DLEND:

; "    VANTREL 5200    " in mode 6 screen codes, third colour
OURLINE:
        .byte $00, $00, $00, $00
        .byte $B6, $A1, $AE, $B4, $B2, $A5, $AC, $00, $95, $92, $90, $90
        .byte $00, $00, $00, $00

COLINI: .byte $28, $0E, $98, $46, $00

        PADTO $FFFA
        .word NMI
        .word RESET
        .word IRQ
