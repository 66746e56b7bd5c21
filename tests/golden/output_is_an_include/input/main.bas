' $INCLUDE: 'defs.bi'
X = A
