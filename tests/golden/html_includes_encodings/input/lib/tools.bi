' tools in code page 437: ‚ „ á ÄÄ
500 Total = Total + 1: RETURN
' $INCLUDE: 'deep.bi'
