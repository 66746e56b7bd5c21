DECLARE SUB Render (N%)
COMMON SHARED Score%, Level
DIM SHARED Grid(10, 10)
REDIM Buffer$(100)
CONST A = 1, B$ = "two"
TYPE Spot
  X AS INTEGER
END TYPE
DEF FNArea (R) = 3.14 * R * R
Again:
DIM Score%
Again:
SUB Render (N%)
  STATIC Calls
  DIM Local(5)
  SHARED Level
  PRINT FNArea(N%)
END SUB
FUNCTION Twice% (V%)
  Twice% = 2 * V%
END FUNCTION
