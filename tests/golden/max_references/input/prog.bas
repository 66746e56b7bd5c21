A = 1
B = 2
C = 3
D = 4
A = 5
D = 6
