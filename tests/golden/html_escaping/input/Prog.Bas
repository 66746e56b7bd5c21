' Escapes: <tag> & "quotes" in a comment
10 PRINT "a<b & c>d ""q""": GOSUB 100
20 IF A&<B THEN 30 ELSE 999
30 ON K GOSUB 100, 200, 10
	X = 1	' tab	stops
ÉÍ» box °±² ‚t‚ 
100 PRINT "ÚÄ¿": RETURN
100 REM the same label again
200 ON ERROR GOTO 0: GOTO 10
