DECLARE SUB SetEmployee (X)
' $INCLUDE: 'defs.bi'
DEF FNTax (A) = A * Rate
ON ERROR GOTO Trouble
GOSUB MenuTrap: GOSUB 100
CALL SetEmployee(1)
SetEmployee 2
PRINT USING "##"; FNTax(100)
DIM Total%
Total% = FNTax(1) + zed
END
MenuTrap:
ON Total% GOSUB 100, 200
RETURN
Trouble:
RESUME NEXT
100 RETURN
SUB SetEmployee (X)
PRINT X
END SUB
