GOTO 10
Done: GOTO Done
