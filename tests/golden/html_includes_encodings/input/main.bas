' Main file in UTF-8: café — naïve
10 GOSUB 500
' $INCLUDE: 'Lib/Tools.bi'
20 PRINT "done"	' after
GOTO 600
 control in UTF-8
