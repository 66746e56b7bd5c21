X = 1
' $INCLUDE: '/dev/zero'
Y = 2
