' with includes
REM $INCLUDE: 'defs.bi'
'$include: 'nest.bi'
'$INCLUDE: 'empty.bi'
'$INCLUDE: 'none.bi'
'$INCLUDE: 'noend.bi'
'$INCLUDE'defs.bi'
X = 1 ' see line 500
'$DYNAMIC
'$FOO
10 GOTO 500
