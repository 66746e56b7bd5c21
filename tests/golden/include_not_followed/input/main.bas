' main program
' $INCLUDE: 'defs.bi'
' $INCLUDE: 'empty.bi'
' $INCLUDE: 'none.bi'
' $include: 'Defs.Bi'  (lower case names the same file)
PRINT MaxEmp
