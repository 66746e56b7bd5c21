A = 1: B = 2: C = 3
PRINT A; B; C; D; E
