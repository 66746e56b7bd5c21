' A structured program whose procedures stand in an include file
' $INCLUDE: 'lib/tools.bi'
DIM SHARED Total!
CONST Limit = 10
Start:
  Total! = 0
  FOR I = 1 TO Limit
    Total! = Total! + I
  NEXT I
  CALL ShowTotal(Total!)
  PRINT Name$(1)
  IF Total! < 100 THEN GOTO Start
END
