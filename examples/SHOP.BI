' SHOP.BI: the declarations every module of the shop shares
'$INCLUDE: 'item.bi'
DECLARE SUB ShowItem (Item AS INTEGER)
DECLARE SUB AddStock (Item AS INTEGER, Count AS INTEGER)
DECLARE FUNCTION Total% ()
DECLARE SUB Audit ()
DECLARE SUB Tidy ()
COMMON SHARED Stock() AS INTEGER
