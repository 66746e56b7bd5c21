' REPORT.BAS: showing the stock
'$INCLUDE: 'shop.bi'
DEF FNTwice (X) = X * 2
SUB ShowItem (Item AS INTEGER)
  PRINT Item; Stock(Item); FNTwice(Item)
  IF Stock(Item) = 0 THEN GOTO Empty
  EXIT SUB
Empty:
  CALL Refill(Item)
END SUB
SUB Tidy
  GOSUB 100
  CALL ABSOLUTE(0)
END SUB
