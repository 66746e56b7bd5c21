REM $INCLUDE: 'sub'
X = 1
