10 X = 1: GOSUB 20
20 Y$ = "<&>": RETURN
