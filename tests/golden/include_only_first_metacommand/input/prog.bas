REM $INCLUDE: 'a.bi' $INCLUDE: 'b.bi'
REM $INCLUDE: 'none.bi' $INCLUDE: 'b.bi'
