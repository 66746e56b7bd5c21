' The procedures of main.bas
DECLARE SUB ShowTotal (T!)
DECLARE FUNCTION Name$ (N%)
TYPE Pair
  A AS INTEGER
END TYPE

SUB ShowTotal (T!)
  PRINT "TOTAL"; T!
END SUB

FUNCTION Name$ (N%)
  Name$ = "ITEM" + STR$(N%)
END FUNCTION
