; Makes the accesses of a table and records what the cartridge area shows after each one. The table at
; $1000 holds four bytes an entry: the kind (0 ends the table, 1 a read, 2 a write), the address, and the
; byte a write stores. After each access the first two bytes of each 4K slot of $4000-$BFFF go to
; $2000 + 16 * entry, so a test that marks every 4K block of its image sees which blocks are shown.
; Entered by JSR from RAM, perhaps from the middle of decimal arithmetic; returns with RTS. The screen
; may lie under the cartridge, so ANTIC's DMA is turned off: the display list is whatever a bank holds.
TABLE   = $1000
MARKS   = $2000
ENTRY   = $CB                   ; the table entry (in the zero page the OS leaves to programs)
MARK    = $CD                   ; its marks
ADDR    = $CF

.segment "CODE"
        sei
        cld
        lda     #0
        sta     $D400           ; DMACTL
        lda     #<TABLE
        sta     ENTRY
        lda     #>TABLE
        sta     ENTRY+1
        lda     #<MARKS
        sta     MARK
        lda     #>MARKS
        sta     MARK+1
next:   ldy     #0
        lda     (ENTRY),y
        beq     done
        tax
        iny
        lda     (ENTRY),y
        sta     ADDR
        iny
        lda     (ENTRY),y
        sta     ADDR+1
        iny
        lda     (ENTRY),y
        ldy     #0
        cpx     #2
        beq     write
        lda     (ADDR),y
        jmp     marks
write:  sta     (ADDR),y
marks:  sty     ADDR            ; Y is 0: slot k starts at $4000 + $1000 * k
        lda     #$40
        sta     ADDR+1
        ldx     #0
slot:   ldy     #0
        lda     (ADDR),y
        pha
        iny
        lda     (ADDR),y
        pha
        txa
        tay
        iny
        pla
        sta     (MARK),y
        dey
        pla
        sta     (MARK),y
        inx
        inx
        lda     ADDR+1
        clc
        adc     #$10
        sta     ADDR+1
        cmp     #$C0
        bne     slot
        lda     ENTRY
        clc
        adc     #4
        sta     ENTRY
        bcc     :+
        inc     ENTRY+1
:       lda     MARK
        clc
        adc     #16
        sta     MARK
        bcc     next
        inc     MARK+1
        jmp     next
done:   cli
        rts
