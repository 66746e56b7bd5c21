PRINT "report"
