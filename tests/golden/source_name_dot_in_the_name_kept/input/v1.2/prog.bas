10 PRINT "in v1.2"
