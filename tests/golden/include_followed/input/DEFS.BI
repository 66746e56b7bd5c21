' defs.bi: shared definitions
CONST MaxEmp = 100
' $INCLUDE: 'inner.bi'
DIM SHARED Rate(MaxEmp)
