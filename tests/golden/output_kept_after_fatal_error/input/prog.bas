X = 1
REM $INCLUDE: 'sub'
Y = 2
