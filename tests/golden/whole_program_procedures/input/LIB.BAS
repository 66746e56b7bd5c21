DECLARE FUNCTION Fact& (N AS INTEGER)
FUNCTION Fact& (N AS INTEGER)
  IF N <= 1 THEN Fact = 1 ELSE Fact = N * Fact&(N - 1)
END FUNCTION
FUNCTION Alone%
  Alone = Alone% + 1
END FUNCTION
SUB Show (X)
  PRINT X
END SUB
SUB Later
  Show 1
END SUB
