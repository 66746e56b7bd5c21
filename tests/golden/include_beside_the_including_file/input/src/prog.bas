' $INCLUDE: 'first.bi'
' $INCLUDE: 'beside.bi'
' $INCLUDE: 'inner/deeper.bi'
END
