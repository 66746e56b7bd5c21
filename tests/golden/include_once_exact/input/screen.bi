'$INCLUDE: 'general.bi'
CONST Cols = 80
'$INCLUDE: 'plain.bi'
'$INCLUDE: 'plain.bi'
