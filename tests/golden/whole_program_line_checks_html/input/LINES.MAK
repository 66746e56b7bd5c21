A.BAS
B.BAS
sub\C.BAS
