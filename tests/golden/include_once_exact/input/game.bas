' game.bas: one program built from guarded includes
'$INCLUDE: 'general.bi'
'$INCLUDE: 'screen.bi'
'$INCLUDE: 'General.BI'
PRINT Version; Cols
