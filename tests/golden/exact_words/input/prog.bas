R = R-1: Z = A-FNB
x_pos = _RGB(1, 2, 3) + __hidden + _1
PRINT Total&, Big#, Name$, Rate!, Count%
Y = X _
    + 1
DIM Emp.Wage AS SINGLE
_TITLE "Demo": _FullScreen _OFF
