	A
