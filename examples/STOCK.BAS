' STOCK.BAS: keeping the stock
'$INCLUDE: 'shop.bi'
Prices:
DATA 1, 2, 3
SUB AddStock (Item AS INTEGER, Count AS INTEGER)
  Stock(Item) = Stock(Item) + Count
  ShowItem Item
END SUB
FUNCTION Total%
  T = 0
  FOR I = 1 TO MaxItems: T = T + Stock(I): NEXT I
  Total = T
END FUNCTION
SUB Tidy
  RESTORE Prices
  READ First
END SUB
SUB Spare
END SUB
