; A 16 KB 5200 cartridge that installs the BIOS's standard routines into $0200-$020B itself, as cartridges
; built with the common toolchains do, with a display list that raises a DLI on every mode line. It counts
; its starts at $3000 and the frames it has seen at $3001, and keeps the last keypad key at $3002.
RTCLOK  = $01           ; $02 counts frames
SDLSTL  = $05
SDLSTH  = $06
SDMCTL  = $07
NMIEN   = $D40E
VIMIRQ  = $0200
VKYBDF  = $020A
STARTS  = $3000
FRAMES  = $3001
KEY     = $3002

SYSIRQ  = $FC03
XITVBL  = $FCB2
SYSVBL  = $FCB8
SYSKBD  = $FD02
OSDLI   = $FEA1

        .org $8000
        .res $2000, $FF
        .org $A000
START:  sei
        ldx #VECEND-VECTORS-1
:       lda VECTORS,x
        sta VIMIRQ,x
        dex
        bpl :-
        cli
        inc STARTS
        lda #<DLIST
        sta SDLSTL
        lda #>DLIST
        sta SDLSTH
        lda #$22
        sta SDMCTL
        lda #$C0                ; DLIs and the VBI
        sta NMIEN
LOOP:   lda RTCLOK+1
:       cmp RTCLOK+1
        beq :-
        inc FRAMES
        jmp LOOP
KEYH:   sta KEY
        jmp XITVBL
; VIMIRQ, VVBLKI, VVBLKD, VDSLST, VKYBDI, VKYBDF
VECTORS:
        .word SYSIRQ, SYSVBL, XITVBL, OSDLI, SYSKBD, KEYH
VECEND:
DLIST:  .byte $70, $70, $F0, $C7
        .word TEXT
        .byte $87, $87, $41
        .word DLIST
TEXT:   .res 80, $21

        .res $BFE8 - *, $FF
        .byte "5200 VECTORS CART   " ; (any 20 bytes)
        .byte $59, $56              ; year
        .word START
