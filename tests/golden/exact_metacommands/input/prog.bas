$If WIN Then
    Print "windows"
$ElseIf MAC Then
    Print "mac"
$Else
    Print "other"
$End If
$LET DEBUG = 1
$CONSOLE:ONLY
$INCLUDEONCE
X = A$ + B$: $RESIZE:ON
Y$ = "$IF Z": Z = X $ 2
'$DYNAMIC
10 $STATIC
