; Reads the controllers over and over: PORTA to $90, TRIG0 $91, TRIG1 $92, POT0 $93, POT1 $94,
; CONSOL $95. PORTA is set up as all inputs. Entry: $2000 reset.
.include "hardware.inc"

.segment "CODE"
start:  sei
        cld
        lda     #0
        sta     NMIEN
        sta     IRQEN
        lda     #$38            ; PACTL bit 2 clear: $D300 is the direction register
        sta     PACTL
        lda     #0              ; all inputs
        sta     PORTA
        lda     #$3C            ; back to the port itself
        sta     PACTL
        lda     #$04            ; CONSOL bit 2 set (the 5200's pots on); computers ignore it
        sta     CONSOL
@loop:  lda     PORTA
        sta     $90
        lda     TRIG0
        sta     $91
        lda     TRIG1
        sta     $92
        lda     POT0
        sta     $93
        lda     POT1
        sta     $94
        lda     CONSOL
        sta     $95
        jmp     @loop
