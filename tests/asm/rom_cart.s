; An 8 KB left cartridge: its init counts the starts, its start prints a line through E: and waits.
.include "cio.inc"

INITS   = $0682

        .org $A000
START:  PRINT_E LINE, LINELEN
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
