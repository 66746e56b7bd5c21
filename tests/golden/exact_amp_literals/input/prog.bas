X = &H7FFF + &hff + &O17 + &17 + &B101 + &HFFFF&
Y = &O19 + &B12 + &HG + &
