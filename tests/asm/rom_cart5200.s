; A 16 KB 5200 cartridge: shows a line of its own on a red background, records keypad keys.
SDLSTL  = $05
SDLSTH  = $06
COLOR4  = $10
VKYBDF  = $020A
XITVBL  = $FCB2         ; the BIOS's exit: Y, X, A pulled, RTI
STARTED = $3000
KEY     = $3001

; ASCII text as ANTIC screen codes of the first colour
.macro SCREEN text
        .repeat .strlen(text), i
        .byte .strat(text, i) - $20
        .endrepeat
.endmacro

        .org $8000
        .res $2000, $FF         ; the first half is not used
; the second half, seen at $8000 and at $A000 like any 16 KB cartridge's
        .org $A000
START:  lda #<DLIST
        sta SDLSTL
        lda #>DLIST
        sta SDLSTH
        lda #$34
        sta COLOR4
        lda #<KEYH
        sta VKYBDF
        lda #>KEYH
        sta VKYBDF+1
        lda #$A5
        sta STARTED
HOLD:   jmp HOLD
KEYH:   sta KEY
        jmp XITVBL
DLIST:  .byte $70, $70, $70, $47
        .word TEXT
        .byte $41
        .word DLIST
TEXT:   SCREEN "  CARTRIDGE DRAWN   "

        .res $BFE8 - *, $FF
        SCREEN "  VANTREL TEST CART "
        SCREEN "26"               ; year
        .word START
