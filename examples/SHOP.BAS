' SHOP.BAS: the main module
'$INCLUDE: 'shop.bi'
'$INCLUDE: 'item.bi'
DIM Stock(MaxItems) AS INTEGER
RESTORE Prices
FOR I = 1 TO 3
  READ P
  AddStock I, P
  ShowItem I
NEXT I
PRINT "Total"; Total%
Tidy
GOSUB 100
END
Prices:
DATA 5, 7, 9
100 PRINT "done": RETURN
