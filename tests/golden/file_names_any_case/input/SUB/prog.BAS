10 PRINT "found"
