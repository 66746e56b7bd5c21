End If
on error goto 100
Print  Using "##"; X
def fnArea (R) = 3.14 * R * R
ON Keys GOTO 10
ON X GOSUB	20
END	IF
PRINT X: END ' IF
ENDIF
End Ifx
Select Case Y
LINE INPUT #1, A$
PRINT #1, USING "#"; Q
